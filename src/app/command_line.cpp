#include <optional>

#include "app/start_up.h"
#include "console/console_output.h"
#include "console/fatal_error.h"
#include "console/number_syntax.h"
#include "core/program_state.h"
#include "model/date_state.h"
#include "platform/cp932.h"

namespace {

constexpr std::string_view DOUBLE_BYTE_SEPARATORS[] = {"　", "、", "，"};
constexpr unsigned char HALF_WIDTH_COMMA = 164;  // "､"

// Length of the separator at the front of text, 0 if it starts a word.
std::size_t separator_length(std::string_view text) {
  const auto b = static_cast<unsigned char>(text[0]);
  if (b <= 32 || b == ',' || b == HALF_WIDTH_COMMA) return 1;
  for (std::string_view s : DOUBLE_BYTE_SEPARATORS) {
    if (text.starts_with(s)) return s.size();
  }
  return 0;
}

// Length of the character at the front of text: a lead byte takes its trail.
std::size_t character_length(std::string_view text) {
  const bool pair = platform::is_lead_byte(static_cast<unsigned char>(text[0])) && text.size() > 1;
  return pair ? 2 : 1;
}

// Reads the words of the command tail one after another.
class WordReader {
 public:
  explicit WordReader(std::string_view text) : rest_(text) {}

  // The next word; the empty word when only separators or nothing is left.
  std::string_view next() {
    while (!rest_.empty()) {
      const std::size_t n = separator_length(rest_);
      if (n == 0) break;
      rest_.remove_prefix(n);
    }
    std::size_t length = 0;
    while (length < rest_.size() && separator_length(rest_.substr(length)) == 0) {
      length += character_length(rest_.substr(length));
    }
    length = std::min(length, rest_.size());
    const std::string_view word = rest_.substr(0, length);
    rest_.remove_prefix(length);
    return word;
  }

 private:
  std::string_view rest_;
};

DotMode dot_mode_of(std::string_view word) {
  if (word == "8") return DOT_8;
  if (word == "24") return DOT_24;
  if (word == "25") return DOT_25;
  if (word == "30") return DOT_30;
  return DOT_16;
}

// The word as a number within [low, high], or usage_error.
std::int32_t required_number(std::string_view word, std::int32_t low, std::int32_t high) {
  const std::optional<std::int32_t> value = convert_number(word);
  if (!value || *value < low || *value > high) usage_error();
  return *value;
}

}  // namespace

void parse_command_line() {
  init_done = true;
  WordReader words(command_tail);
  std::string_view w = words.next();
  dot_mode = dot_mode_of(w);
  chart_scale = std::min<std::int32_t>(dot_mode, 3);
  half_row = 4 * chart_scale;
  std::optional<std::int32_t> year = convert_number(w);
  while (year && *year <= 100) year = convert_number(words.next());
  if (!year) return;
  const std::int32_t month = required_number(words.next(), 1, 12);
  const std::int32_t day = required_number(words.next(), 1, 31);
  birth_date = Date{*year, month, day};
  entry_state = ENTRY_CONFIRMED;
}

void usage_error() {
  print_text("★パラメータが異常です。　例) A>TOV 24  1956,3,1 ");
  new_line();
  print_text("　　　　　　　　　　　　　　　　　[ﾄﾞｯﾄ][誕生日]");
  cursor_on();
  end_program();
}

std::string_view version_notice() {
  return "v " TOV_VERSION;
}

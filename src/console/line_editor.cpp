#include "console/line_editor.h"

#include "console/console_output.h"
#include "console/fatal_error.h"
#include "console/key_codes.h"
#include "console/keyboard.h"
#include "console/number_syntax.h"
#include "platform/cp932.h"

namespace {

// Removes the last character of the line and its columns on the screen.
void erase_last(std::string& line) {
  // A double-byte character's lead byte is never the last byte of a line, so
  // walking from the front finds where the last character starts.
  std::size_t start = 0;
  std::size_t i = 0;
  while (i < line.size()) {
    start = i;
    i += platform::is_lead_byte(static_cast<std::uint8_t>(line[i])) ? std::size_t{2}
                                                                    : std::size_t{1};
  }
  const std::size_t columns = line.size() - start;
  line.erase(start);
  for (std::size_t c = 0; c < columns; ++c) print_text("\b \b");
}

void erase_all(std::string& line) {
  while (!line.empty()) erase_last(line);
}

void append(std::string& line, std::string_view bytes, std::int32_t max_bytes) {
  // All or nothing: a character or a tab's blanks that would pass the limit are refused whole, so
  // a double-byte character is never split.
  if (line.size() + bytes.size() > static_cast<std::size_t>(max_bytes)) return;
  line.append(bytes);
  print_text(bytes);
}

}  // namespace

std::string input_text(std::int32_t max_bytes) {
  if (max_bytes == 0) fatal_error("文字列入力の桁数指定がゼロになっています。");
  std::string line;
  input_cancelled = false;
  for (;;) {
    const std::uint16_t key = wait_key();
    switch (key) {
      case KEY_CR:
        new_line();
        return line;
      case KEY_BS:
        if (!line.empty()) erase_last(line);
        break;
      case KEY_TAB: {
        // Between 1 and 8 blanks: 5 after 3 bytes, 8 after 8 bytes.
        const std::size_t blanks = 8 - line.size() % 8;
        append(line, std::string(blanks, ' '), max_bytes);
        break;
      }
      case KEY_CTRL_X:
        erase_all(line);
        break;
      case KEY_ESC:
        // key_pending has already consumed the key it finds, so nothing more is read and the line
        // stays as it was.
        if (key_pending()) break;  // a prefix and its key: both dropped
        erase_all(line);
        input_cancelled = true;
        new_line();
        return line;
      default:
        if (key < 32) break;
        if (key > 255) {
          // Splits the key code back into lead and trail byte, the reverse of how key_pending
          // joined them.
          const char pair[2] = {static_cast<char>(key >> 8), static_cast<char>(key & 0xFF)};
          append(line, std::string_view(pair, 2), max_bytes);
        } else {
          const char single = static_cast<char>(key);
          append(line, std::string_view(&single, 1), max_bytes);
        }
    }
  }
}

std::int32_t input_number() {
  const std::string line = input_text(79);
  // A cancelled entry comes back empty and so gives 0 as well; input_cancelled tells it from a
  // typed 0.
  return convert_number(line).value_or(0);
}

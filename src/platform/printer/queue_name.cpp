#include "platform/printer/queue_name.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iterator>
#include <utility>

#include "platform/cp932.h"

namespace platform {
namespace {

bool is_continuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// Unicode's format characters (general category Cf), and the line and
// paragraph separators: none shows, and the bidirectional ones reorder the
// text around them, so that a server's text could make a line read otherwise.
constexpr std::pair<char32_t, char32_t> INVISIBLE[] = {
    {0x00AD, 0x00AD},   {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x180E, 0x180E},
    {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x2064},   {0x2066, 0x206F},
    {0xFEFF, 0xFEFF},   {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0001, 0xE0001},
    {0xE0020, 0xE007F},
};

// Whether a character shows as itself: no control, no format character, a
// Unicode scalar value.
bool shows(char32_t c) {
  if (c < 0xA0 || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
  return std::none_of(std::begin(INVISIBLE), std::end(INVISIBLE),
                      [c](const auto& range) { return c >= range.first && c <= range.second; });
}

// The length of the well-formed UTF-8 character that shows at the start of
// `text`; 0 when there is none.
std::size_t printable_character(std::string_view text) {
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  const std::size_t length = utf8_length(lead);
  if (length < 2 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(static_cast<std::uint8_t>(text[i]))) return 0;
  }
  // The least character of each length: anything less is an overlong form.
  constexpr char32_t LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
  const char32_t c = first_code_point(text.substr(0, length));
  return c >= LEAST[length] && shows(c) ? length : 0;
}

}  // namespace

// Only the first slash splits: "a/b/c" gives "a" and "b/c". An empty value also means the default.
QueueName parse_queue_name(std::string_view value) {
  if (value == "default") return {};
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos) return {std::string(value), {}};
  return {std::string(value.substr(0, slash)), std::string(value.substr(slash + 1))};
}

std::string describe(const QueueName& queue) {
  if (queue.name.empty()) return "the default printer";
  std::string quoted = "printer \"" + queue.name;
  if (!queue.instance.empty()) quoted.append("/").append(queue.instance);
  return quoted + "\"";
}

std::string escaped(std::string_view text) {
  std::string shown;
  while (!text.empty()) {
    const std::size_t length = printable_character(text);
    // Tested before the length, as a backslash is printable too; doubled, it cannot pass for a
    // code.
    if (text[0] == '\\') {
      shown += "\\\\";
    } else if (length > 0) {
      shown.append(text.substr(0, length));
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X",
                    static_cast<unsigned>(static_cast<std::uint8_t>(text[0])));
      shown += code;
    }
    // After a bad byte, reading resumes at the very next one.
    text.remove_prefix(length > 0 ? length : 1);
  }
  return shown;
}

}  // namespace platform

/*
 * Splits a printer setting into name and instance and words it for messages; separately, rewrites
 * outside text for a terminal line, one character or bad byte at a time.
 */
#include "platform/printer/queue_name.h"

#include <cstdint>
#include <cstdio>

#include "platform/cp932.h"

namespace platform {
namespace {

bool is_continuation(std::uint8_t b) {
  return (b & 0xC0) == 0x80;
}

// The length of the well-formed UTF-8 character of no control at the start
// of `text`; 0 when there is none.
std::size_t printable_character(std::string_view text) {
  // `text` must not be empty.
  const auto lead = static_cast<std::uint8_t>(text[0]);
  if (lead < 0x80) return lead >= 0x20 && lead != 0x7F ? 1 : 0;
  const std::size_t length = utf8_length(lead);
  if (length < 2 || length > text.size()) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(static_cast<std::uint8_t>(text[i]))) return 0;
  }
  const char32_t c = first_code_point(text.substr(0, length));
  // U+0080 to U+009F are controls too: C2 9B is CSI, which can begin an escape sequence.
  return c >= 0xA0 ? length : 0;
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

#include "console/number_syntax.h"

#include <limits>

namespace {

constexpr std::string_view FULL_WIDTH_MINUS = "－";
constexpr std::string_view FULL_WIDTH_ZERO = "０";

// The digit at the front of text, with its length in bytes; -1 if none.
int leading_digit(std::string_view text, std::size_t& length) {
  if (!text.empty() && text[0] >= '0' && text[0] <= '9') {
    length = 1;
    return text[0] - '0';
  }
  // The full-width digits share their lead byte and have consecutive trails.
  if (text.size() >= 2 && text[0] == FULL_WIDTH_ZERO[0]) {
    const int digit =
        static_cast<unsigned char>(text[1]) - static_cast<unsigned char>(FULL_WIDTH_ZERO[1]);
    if (digit >= 0 && digit <= 9) {
      length = 2;
      return digit;
    }
  }
  return -1;
}

}  // namespace

std::optional<std::int32_t> convert_number(std::string_view text) {
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  } else if (text.starts_with(FULL_WIDTH_MINUS)) {
    negative = true;
    text.remove_prefix(FULL_WIDTH_MINUS.size());
  }
  if (text.empty()) return std::nullopt;
  const std::int64_t limit =
      negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
               : std::numeric_limits<std::int32_t>::max();
  std::int64_t value = 0;
  while (!text.empty()) {
    std::size_t length = 0;
    const int digit = leading_digit(text, length);
    if (digit < 0) return std::nullopt;
    value = value * 10 + digit;
    if (value > limit) return std::nullopt;
    text.remove_prefix(length);
  }
  return static_cast<std::int32_t>(negative ? -value : value);
}

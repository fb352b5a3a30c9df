#include "console/number_syntax.h"

#include <algorithm>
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

// The largest magnitude a number of that sign may have.
std::int64_t magnitude_limit(bool negative) {
  return negative ? -static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::min())
                  : std::numeric_limits<std::int32_t>::max();
}

// The number's value, its magnitude held at one beyond the limit of its
// sign; nothing when the text is not a number.
std::optional<std::int64_t> held_value(std::string_view text) {
  bool negative = false;
  if (text.starts_with('-')) {
    negative = true;
    text.remove_prefix(1);
  } else if (text.starts_with(FULL_WIDTH_MINUS)) {
    negative = true;
    text.remove_prefix(FULL_WIDTH_MINUS.size());
  }
  if (text.empty()) return std::nullopt;
  const std::int64_t beyond = magnitude_limit(negative) + 1;
  std::int64_t value = 0;
  while (!text.empty()) {
    std::size_t length = 0;
    const int digit = leading_digit(text, length);
    if (digit < 0) return std::nullopt;
    value = std::min(value * 10 + digit, beyond);
    text.remove_prefix(length);
  }
  return negative ? -value : value;
}

}  // namespace

std::optional<std::int32_t> convert_number(std::string_view text) {
  const std::optional<std::int64_t> value = held_value(text);
  if (!value || *value < std::numeric_limits<std::int32_t>::min() ||
      *value > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*value);
}

std::optional<std::int32_t> convert_number_clamped(std::string_view text) {
  const std::optional<std::int64_t> value = held_value(text);
  if (!value) return std::nullopt;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      *value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The number syntax, against a plain reading of its rules: an optional minus
// ("-" or the full-width one), then one or more half- or full-width digits and
// nothing else; values outside the signed 32-bit range are not numbers.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/number_syntax.h"
#include "finding.h"

namespace {

// The CP932 bytes of "－" and of "０"; "１" to "９" follow "０".
constexpr unsigned char WIDE_LEAD = 0x81;
constexpr unsigned char WIDE_MINUS = 0x7C;
constexpr unsigned char DIGIT_LEAD = 0x82;
constexpr unsigned char DIGIT_ZERO = 0x4F;

std::optional<std::int32_t> expected_value(std::string_view text) {
  std::size_t i = 0;
  bool negative = false;
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  if (i < text.size() && text[i] == '-') {
    negative = true;
    i = 1;
  } else if (text.size() >= 2 && byte(0) == WIDE_LEAD && byte(1) == WIDE_MINUS) {
    negative = true;
    i = 2;
  }
  if (i == text.size()) return std::nullopt;
  std::int64_t value = 0;
  while (i < text.size()) {
    int digit = -1;
    if (text[i] >= '0' && text[i] <= '9') {
      digit = text[i] - '0';
      i += 1;
    } else if (i + 1 < text.size() && byte(i) == DIGIT_LEAD && byte(i + 1) >= DIGIT_ZERO &&
               byte(i + 1) <= DIGIT_ZERO + 9) {
      digit = byte(i + 1) - DIGIT_ZERO;
      i += 2;
    } else {
      return std::nullopt;
    }
    value = value * 10 + digit;
    if (value > std::int64_t{1} << 32) return std::nullopt;
  }
  if (negative) value = -value;
  if (value < INT32_MIN || value > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(value);
}

std::string shown(const std::optional<std::int32_t>& v) {
  return v ? std::to_string(*v) : "not a number";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int32_t> got = convert_number(text);
  const std::optional<std::int32_t> expected = expected_value(text);
  if (got != expected)
    finding("convert_number gave " + shown(got) + ", expected " + shown(expected));
  return 0;
}

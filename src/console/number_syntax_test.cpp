/*
 * Checks which texts convert_number accepts, passing the table's UTF-8 through sj first because
 * the parser compares double-byte digits.
 */
#include "console/number_syntax.h"

#include <gtest/gtest.h>

#include "harness/session.h"

namespace {

struct NumberCase {
  const char* text;  // UTF-8
  std::optional<std::int32_t> value;
};

TEST(NumberSyntax, HalfAndFullWidthDigitsWithAnOptionalMinus) {
  // The limits differ by sign: 2147483648 is refused, but the same magnitude with a minus is
  // accepted. Its expected value is written as a subtraction because the positive literal does not
  // fit in 32 bits.
  const NumberCase cases[] = {
      {"0", 0},
      {"1956", 1956},
      {"-5", -5},
      {"－５", -5},
      {"１９５６", 1956},
      {"-１2", -12},
      {"007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-", std::nullopt},
      {"－", std::nullopt},
      {"abc", std::nullopt},
      {"12a", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"+5", std::nullopt},
      {"--5", std::nullopt},
      {"5-", std::nullopt},
      {"1,2", std::nullopt},
      {"Ａ", std::nullopt},
      {"\xef\xbc\x8f", std::nullopt},  // the full-width solidus, just before the digits
  };
  for (const NumberCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(convert_number(harness::sj(c.text)), c.value);
  }
}

TEST(NumberSyntax, ATrailByteIsNeverADigit) {
  // A lead byte followed by '5' is one double-byte character, not a digit.
  EXPECT_EQ(convert_number("\x82"
                           "5"),
            std::nullopt);
  // A lone lead byte has no second byte to read, so the parser must check the length first.
  EXPECT_EQ(convert_number("\x82"), std::nullopt);
}

}  // namespace

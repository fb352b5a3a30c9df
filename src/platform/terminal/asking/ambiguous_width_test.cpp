/*
 * Checks, over a table of characters and terminal widths, the exact bytes sent to make a
 * double-byte character take two columns.
 */
#include "platform/terminal/asking/ambiguous_width.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(AmbiguousWidth, DoubleByteCharactersKeepTwoColumns) {
  struct Case {
    std::string character;
    AmbiguousWidth width;
    std::string text;
  };
  // The escape strings are split because \x1b7 would be read as one hexadecimal number; adjacent
  // literals join again.
  const Case cases[] = {
      {"年", AmbiguousWidth::NARROW, "年"},  // wide everywhere: unchanged
      {"年", AmbiguousWidth::UNKNOWN, "年"},
      {"★", AmbiguousWidth::WIDE, "★"},
      {"★", AmbiguousWidth::NARROW, "★ "},
      {"→", AmbiguousWidth::NARROW, "→ "},
      {"■", AmbiguousWidth::NARROW, "██"},
      {"■", AmbiguousWidth::WIDE, "■"},
      {"◇", AmbiguousWidth::UNKNOWN,
       "\x1b"
       "7  \x1b"
       "8◇\x1b"
       "8\x1b[2C"},
  };
  for (const Case& c : cases) EXPECT_EQ(two_column_text(c.character, c.width), c.text) << c.text;
}

}  // namespace
}  // namespace platform

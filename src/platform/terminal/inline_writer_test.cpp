/*
 * Checks the writer's exact output for CP932 input, both in whole pieces and cut at awkward
 * points.
 */
#include "platform/terminal/inline_writer.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace platform {
namespace {

std::string sj(std::string_view utf8) {
  return utf8_to_cp932(utf8);
}

TEST(InlineWriter, TextAtTheCursorUntilTheFirstClear) {
  GlyphTable glyphs(AmbiguousWidth::NARROW);
  InlineWriter w(glyphs);
  std::string out;
  w.write("\x1b[1v" + sj("★パラメータ、ｵﾌﾟｼｮﾝ"), out);
  w.write(sj("　例") + "\r\n\x1b[7mx\x1b[0m\x1b[0v\a", out);
  // The narrow star gains a space to fill its two columns.
  EXPECT_EQ(out, "\x1b[?25l★ パラメータ、ｵﾌﾟｼｮﾝ　例\r\n\x1b[7mx\x1b[0m\x1b[?25h\a");
  EXPECT_FALSE(w.cleared());
  out.clear();
  w.write("ab\x1b[2Jcd\a", out);
  w.write("ef" + sj("■") + "\a", out);
  EXPECT_EQ(out, "ab\a\a");
  EXPECT_TRUE(w.cleared());
}

TEST(InlineWriter, CharactersSplitAcrossWrites) {
  GlyphTable glyphs(AmbiguousWidth::WIDE);
  InlineWriter w(glyphs);
  const std::string text = sj("年");
  std::string out;
  w.write(text.substr(0, 1), out);
  // The first write ended on lead byte 94; this one brings its trail 4E, then stops inside a
  // sequence that the third completes.
  w.write(text.substr(1) + "\x1b[", out);
  w.write("0m", out);
  EXPECT_EQ(out, "年\x1b[0m");
}

}  // namespace
}  // namespace platform

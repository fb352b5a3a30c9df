/*
 * Feeds byte strings to a new screen and reads the outcome back as UTF-8 text, cells, cursor and
 * counters. Double-byte input is converted to CP932 first, while the expectations stay in UTF-8.
 * Several tests feed the same screen again, so their later checks rest on what the earlier bytes
 * left.
 */
#include "platform/screen_model.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace platform {
namespace {

std::string sj(std::string_view utf8) {
  return utf8_to_cp932(utf8);
}

ScreenModel fed(std::string_view bytes) {
  ScreenModel s;
  s.feed(bytes);
  return s;
}

TEST(ScreenModel, CursorPositionTakesZeroAsOneAndClearGoesHome) {
  ScreenModel s = fed("\x1b[5;12Hx\x1b[17;0Hy\x1b[0;0Hz");
  EXPECT_EQ(s.text(5, 12, 12), "x");
  EXPECT_EQ(s.text(17, 1, 1), "y");
  EXPECT_EQ(s.text(1, 1, 1), "z");
  // The clear moves the cursor from 9;9 to 1;1, so w lands where z was.
  s.feed("\x1b[9;9H\x1b[2Jw");
  EXPECT_EQ(s.text(1, 1, 2), "w ");
  EXPECT_EQ(s.text(5, 12, 12), " ");
  EXPECT_TRUE(s.ever_cleared());
  // A position beyond the screen is held to the last row and column.
  s.feed("\x1b[99;999Hq");
  EXPECT_EQ(s.text(25, 80, 80), "q");
}

TEST(ScreenModel, ControlCodes) {
  // Backspace only moves, from column 4 to 3, where X replaces c; the line feed keeps column 2, so
  // Z lands there.
  ScreenModel s = fed("abc\bX\rY\nZ\a\a");
  EXPECT_EQ(s.text(1, 1, 3), "YbX");
  EXPECT_EQ(s.text(2, 1, 2), " Z");
  EXPECT_EQ(s.bells(), 2);
  s.feed("\x1b[1v");
  EXPECT_FALSE(s.cursor_visible());
  s.feed("\x1b[0v");
  EXPECT_TRUE(s.cursor_visible());
}

TEST(ScreenModel, LineFeedAtTheLastRowScrolls) {
  ScreenModel s = fed("top\x1b[25;1Hbottom\r\nnext");
  EXPECT_EQ(s.text(24, 1, 6), "bottom");
  EXPECT_EQ(s.text(25, 1, 4), "next");
  EXPECT_EQ(s.text(1, 1, 3), "   ");
}

TEST(ScreenModel, AttributesStayUntilReset) {
  ScreenModel s = fed("\x1b[33ma\x1b[7mb\x1b[0mc\x1b[35;7md");
  EXPECT_EQ(s.cell(1, 1).attributes, (Attributes{33, false}));
  EXPECT_EQ(s.cell(1, 2).attributes, (Attributes{33, true}));
  EXPECT_EQ(s.cell(1, 3).attributes, (Attributes{0, false}));
  EXPECT_EQ(s.cell(1, 4).attributes, (Attributes{35, true}));
}

TEST(ScreenModel, DoubleByteCharactersTakeTwoCells) {
  ScreenModel s = fed(sj("年月日"));
  EXPECT_EQ(s.cell(1, 1).kind, Cell::LEAD);
  EXPECT_EQ(s.cell(1, 2).kind, Cell::TRAIL);
  EXPECT_EQ(s.cursor_column(), 7);
  EXPECT_EQ(s.row_text(1).substr(0, 9), "年月日");
  // Writing over either half blanks the other half.
  s.feed("\x1b[1;2Hx\x1b[1;3Hy");
  // x hits the second half of 年 and blanks column 1; y hits the first half of 月 and blanks column
  // 4.
  EXPECT_EQ(s.text(1, 1, 6), " xy 日");
  // A character split across two feeds.
  const std::string ka = sj("科");
  s.feed(std::string("\x1b[2;1H") + ka[0]);
  s.feed(ka.substr(1));
  EXPECT_EQ(s.text(2, 1, 2), "科");
}

TEST(ScreenModel, WritingPastColumn80Wraps) {
  ScreenModel s = fed("\x1b[3;79Habc");
  EXPECT_EQ(s.text(3, 79, 80), "ab");
  EXPECT_EQ(s.text(4, 1, 1), "c");
  // A double-byte character does not fit in the last column alone.
  s.feed("\x1b[5;80H" + sj("年"));
  EXPECT_EQ(s.text(5, 80, 80), " ");
  EXPECT_EQ(s.text(6, 1, 2), "年");
}

TEST(ScreenModel, TextOfARangeShowsACutCharacterWhole) {
  ScreenModel s = fed(sj("ab年"));
  // Column 4 holds only the second half, column 3 the first.
  EXPECT_EQ(s.text(1, 4, 4), "年");
  EXPECT_EQ(s.text(1, 3, 3), "年");
}

}  // namespace
}  // namespace platform

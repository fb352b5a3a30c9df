/*
 * Each test plays a complete program run from a command tail and, where needed, scripted keys,
 * then checks the text screen and the drawings recorded by the time the run ends. The explanation
 * tests type through the dialogs to the chart and compare its page heading; the title tests type
 * nothing, so the title is still there to inspect.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/graphics_calls.h"
#include "harness/session.h"

namespace {

using harness::Script;
using harness::sj;

const char* const PAGE_HEADINGS[] = {
    "*･･････････ バイオリズム･ミニ解説(1) ･･････････*",
    "*･･････････ ３つのリズム･ミニ解説(2) ･･････････*",
    "*･･････････ リズムの見方･ミニ解説(3) ･･････････*",
    "*･･････････ 要注意日(０)･ミニ解説(4) ･･････････*",
    "*･･････････ マイナス(－)･ミニ解説(5) ･･････････*",
};

TEST(ExplanationSession, EachKeyOnTheChartShowsTheNextPage) {
  struct Case {
    const char* keys;
    int page;
  };
  // The pages wrap after the fifth: five keys lead from page 1 back to page 1, six to page 2.
  const Case cases[] = {{"", 1}, {"x", 2}, {"xxxxx", 1}, {"xxxxxx", 2}, {"\r\x1b x", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    // Confirm the command-line birthday, take the current month.
    const auto r = harness::run_session(
        {.command_tail = "1956,3,1", .script = Script().type("\r\r").type(c.keys)});
    EXPECT_EQ(r->text(18, 32, 79), PAGE_HEADINGS[c.page - 1]);
    EXPECT_EQ(r->text(22, 32, 79), "*･･････････････････････････････････････････････*");
    EXPECT_EQ(r->machine.screen.cell(24, 2).attributes, platform::Attributes{});
  }
}

TEST(ExplanationSession, PagesGoOnAfterARestart) {
  // Pages 1 to 3, ESC back to the title, the birthday confirmed and the
  // current month taken again.
  const auto r =
      harness::run_session({.command_tail = "1956,3,1", .script = Script().type("\r\rxx\x1b\r\r")});
  // Index 3 is page 4: the restart keeps the page count instead of going back to page 1.
  EXPECT_EQ(r->text(18, 32, 79), PAGE_HEADINGS[3]);
}

TEST(TitleSession, FrameAndLettersOrBannerByTheDotOption) {
  struct Case {
    const char* option;
    std::vector<int> frame;  // the outer rectangle, none when empty
    bool banner;
  };
  // The first three frames grow in even steps of 12, 24, 304 and 96, so the third value goes 309,
  // 613, 917.
  const Case cases[] = {
      {"8", {12, 24, 309, 96}, true},
      {"", {24, 48, 613, 192}, false},
      {"24", {36, 72, 917, 288}, false},
      {"25", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option);
    // The run ends at the birthday dialog, with the title on the screen.
    const auto r = harness::run_session({.command_tail = c.option});
    std::vector<harness::Drawing> frame;
    for (const harness::Drawing& box : harness::drawings_of(r->machine, "box")) {
      if (box.colour == 2) frame.push_back(box);
    }
    if (c.frame.empty()) {
      EXPECT_TRUE(frame.empty());
    } else {
      // This must stop the test on failure, since front() on an empty vector is undefined.
      ASSERT_EQ(frame.size(), 5u);
      EXPECT_EQ(frame.front().values, c.frame);
    }
    // Comparing with the flag also checks absence: the banner and the block letters must never
    // appear together.
    EXPECT_EQ(r->text(4, 7, 34) == " Ｂ Ｉ Ｏ Ｒ Ｈ Ｙ Ｔ Ｈ Ｍ ", c.banner);
    EXPECT_EQ(r->text(8, 6, 75) == "■■■   ■  ■    ■ ■■■  ■■■    ■       ■    ■■■ ■    ■",
              !c.banner);
    EXPECT_EQ(r->text(23, 58, 75), "ｵﾌﾟｼｮﾝ => 24 25 30");
    EXPECT_EQ(r->text(1, 58, 63), "v 1.24");
  }
}

}  // namespace

/*
 * Runs show_explanation_page seven times on one test machine and compares both the bytes written
 * and the screen that results. PAGES holds the expected text in page order, and harness::sj turns
 * it into the bytes of the output. The calls share explanation_line, so their order matters: each
 * expectation builds on the page shown before.
 */
#include "app/explanation.h"

#include <gtest/gtest.h>

#include <array>

#include "harness/session.h"

namespace {

using harness::sj;

using Page = std::array<const char*, 4>;

const Page PAGES[] = {
    {
        "*･･････････ バイオリズム･ミニ解説(1) ･･････････*",
        ": 体の中には誕生したときから 100種類以上のリズ :",
        ": ムが動いています。その一つがバイオリズムで、 :",
        ": 身体、感情、知性の３つから構成されています。 :",
    },
    {
        "*･･････････ ３つのリズム･ミニ解説(2) ･･････････*",
        ": 身体(Physical)    ：健康、スポーツのリズム　 :",
        ": 感情(Sensitive)   ：生活、愛情、勝負のリズム :",
        ": 知性(Intellectual)：能率、計画、学習のリズム :",
    },
    {
        "*･･････････ リズムの見方･ミニ解説(3) ･･････････*",
        ": ＋期はエネルギーの発散する活動・充実期です。 :",
        ": －期はエネルギーを補給する安定・休養期です。 :",
        ": ◇要注意日とその前後は気をつけましょう。　 　:",
    },
    {
        "*･･････････ 要注意日(０)･ミニ解説(4) ･･････････*",
        ": バイオリズムを電球に例えると点いているときが :",
        ": (＋)、消えているときが(－)です。電球が切れや :",
        ": すいのはスイッチのＯＮ／ＯＦＦのときです。　 :",
    },
    {
        "*･･････････ マイナス(－)･ミニ解説(5) ･･････････*",
        ": マイナス期は悪い時期ではなく、それなりに安定 :",
        ": しています。ただ、電灯が暗いときには慎重に行 :",
        ": 動するのと同じように思慮深い行動が大切です。 :",
    },
};

const char* const BOTTOM_BORDER = "*･･････････････････････････････････････････････*";

TEST(ExplanationPages, CycleOneToFiveAndOnInCyan) {
  platform::TestMachine m;
  harness::attach(m, {});
  // The sixth call goes back to page 1, where explanation_line falls from 20 to 4 instead of
  // rising to 24.
  const int shown[] = {1, 2, 3, 4, 5, 1, 2};
  for (std::size_t call = 0; call < std::size(shown); ++call) {
    SCOPED_TRACE(call + 1);
    const Page& page = PAGES[shown[call] - 1];
    // Only the record is emptied. The screen keeps the previous page, so a line that failed to
    // cover columns 32 to 79 would show old characters.
    m.output.clear();
    show_explanation_page();
    EXPECT_EQ(explanation_line, 4 * shown[call]);
    std::string expected = "\x1b[36m";
    for (int i = 0; i < 4; ++i) {
      expected += "\x1b[" + std::to_string(18 + i) + ";32H" + sj(page[static_cast<std::size_t>(i)]);
      EXPECT_EQ(m.screen.text(18 + i, 32, 79), page[static_cast<std::size_t>(i)]);
    }
    expected += "\x1b[22;32H" + sj(BOTTOM_BORDER) + "\x1b[0m";
    EXPECT_EQ(m.output, expected);
    EXPECT_EQ(m.screen.text(22, 32, 79), BOTTOM_BORDER);
    EXPECT_EQ(m.screen.cell(18, 32).attributes.foreground, 36);
    EXPECT_EQ(m.screen.cell(22, 79).attributes.foreground, 36);
    EXPECT_EQ(m.screen.cell(18, 31).attributes.foreground, 0);
    // The closing reset must leave the normal attribute for whatever is printed next.
    EXPECT_EQ(m.screen.attributes(), platform::Attributes{});
  }
}

}  // namespace

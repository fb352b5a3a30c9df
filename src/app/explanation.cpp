/*
 * Each call draws the next page of a fixed text at the same place on the screen, over the page
 * before it. The position is kept between calls in the shared explanation_line, so repeated calls
 * step through the pages and start again after the last.
 */
#include "app/explanation.h"

#include <array>
#include <string_view>

#include "console/console_output.h"
#include "console/fatal_error.h"

namespace {

constexpr std::uint16_t LINES_PER_PAGE = 4;
constexpr std::int32_t FIRST_ROW = 18;
constexpr std::int32_t BOX_COLUMN = 32;

// Five pages of four lines, each 48 columns wide; page p is lines 4p - 3 to 4p.
constexpr std::array<std::string_view, 20> EXPLANATION_LINES{
    "*･･････････ バイオリズム･ミニ解説(1) ･･････････*",
    ": 体の中には誕生したときから 100種類以上のリズ :",
    ": ムが動いています。その一つがバイオリズムで、 :",
    ": 身体、感情、知性の３つから構成されています。 :",
    "*･･････････ ３つのリズム･ミニ解説(2) ･･････････*",
    ": 身体(Physical)    ：健康、スポーツのリズム　 :",
    ": 感情(Sensitive)   ：生活、愛情、勝負のリズム :",
    ": 知性(Intellectual)：能率、計画、学習のリズム :",
    "*･･････････ リズムの見方･ミニ解説(3) ･･････････*",
    ": ＋期はエネルギーの発散する活動・充実期です。 :",
    ": －期はエネルギーを補給する安定・休養期です。 :",
    ": ◇要注意日とその前後は気をつけましょう。　 　:",
    "*･･････････ 要注意日(０)･ミニ解説(4) ･･････････*",
    ": バイオリズムを電球に例えると点いているときが :",
    ": (＋)、消えているときが(－)です。電球が切れや :",
    ": すいのはスイッチのＯＮ／ＯＦＦのときです。　 :",
    "*･･････････ マイナス(－)･ミニ解説(5) ･･････････*",
    ": マイナス期は悪い時期ではなく、それなりに安定 :",
    ": しています。ただ、電灯が暗いときには慎重に行 :",
    ": 動するのと同じように思慮深い行動が大切です。 :",
};

constexpr std::string_view BOTTOM_BORDER = "*･･････････････････････････････････････････････*";

}  // namespace

void show_explanation_page() {
  // Wrapping waits for the next call, so the counter rests at 20 after page five. The equality
  // test needs a multiple of four on entry: from 18, the counter would pass 20 in mid-page.
  if (explanation_line == EXPLANATION_LINES.size()) explanation_line = 0;
  print_text("\x1b[36m");
  for (std::int32_t i = 0; i < LINES_PER_PAGE; ++i) {
    ++explanation_line;
    locate(FIRST_ROW + i, BOX_COLUMN);
    print_text(checked_entry(EXPLANATION_LINES, explanation_line, 1));
  }
  locate(FIRST_ROW + LINES_PER_PAGE, BOX_COLUMN);
  print_text(BOTTOM_BORDER);
  print_text("\x1b[0m");
}

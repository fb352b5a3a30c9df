/*
 * Draws an empty box under the chart, then goes through the month day by day and writes each
 * caution day into the row of its rhythm. day_states refreshes the shared rhythm_states for one
 * day, and caution_column remembers how far each row is filled. chart_month and chart_month_length
 * must be set beforehand.
 */
#include "diagnosis/caution_days.h"

#include <string_view>

#include "console/console_output.h"
#include "model/date_state.h"
#include "model/rhythm.h"

// The same index r is used for both arrays.
static_assert(caution_column.size() == rhythm_states.size());

namespace {

constexpr std::int32_t FIRST_COLUMN = 6;
constexpr std::int32_t COLUMN_STEP = 4;
constexpr std::int32_t FIRST_RHYTHM_ROW = 19;

// The box, rows 18 to 22 from column 1; rows 19 to 21 serve the rhythms.
constexpr std::array<std::string_view, 5> CAUTION_BOX{
    " *･････   月の要注意日 ･････*", " : 身体　　　　　　　  　　 :",
    " : 感情　　　　　　　　　　 :", " : 知性　　　　　　　　　　 :",
    " *･･････････････････････････*",
};

}  // namespace

void show_caution_days() {
  caution_column.fill(FIRST_COLUMN);
  locate(18, 1);
  print_text("\x1b[33m");
  for (std::string_view row : CAUTION_BOX) {
    print_text(row);
    new_line();
  }
  print_text("\x1b[0m");
  locate(18, 9);
  print_number(chart_month.month);
  for (std::int32_t d = 1; d <= chart_month_length; ++d) {
    day_states(d);
    for (std::size_t r = 0; r < rhythm_states.size(); ++r) {
      if (rhythm_states[r] != RHYTHM_CAUTION) continue;
      // The step comes before the write, so the first day stands at column 10 and a row with n
      // days ends at 6 + 4 * n.
      caution_column[r] += COLUMN_STEP;
      locate(FIRST_RHYTHM_ROW + static_cast<std::int32_t>(r), caution_column[r]);
      print_number_2col(d);
    }
  }
}

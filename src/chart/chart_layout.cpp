/*
 * Selects the legend and day scale settings for the current dot mode from a constant table.
 * chart_layout reads dot_mode on each call, so a change of mode takes effect at once, and the
 * reference it returns stays valid throughout the program.
 */
#include "chart/chart_layout.h"

#include <array>

#include "console/fatal_error.h"
#include "core/program_state.h"

namespace {

constexpr std::string_view LEGEND_LETTERS = "  P      S     I ";
constexpr std::string_view LEGEND_NAMES = "    身体        感情        知性 ";
constexpr std::string_view DAY_SCALE_A = "5         10        15         20         25";
constexpr std::string_view DAY_SCALE_B = "  5           10           15          20           25";

// Indexed by dot_mode, DOT_8 first.
constexpr std::array<ChartLayout, 5> LAYOUTS{{
    {23, LEGEND_LETTERS, 4, "", false},
    {46, LEGEND_NAMES, 8, DAY_SCALE_B, true},
    {46, LEGEND_NAMES, 12, DAY_SCALE_B, true},
    {46, LEGEND_NAMES, 12, DAY_SCALE_B, false},
    {46, LEGEND_NAMES, 14, DAY_SCALE_A, false},
}};

}  // namespace

const ChartLayout& chart_layout() {
  // DOT_8 is the lowest index accepted, so dot_mode must have been set from its initial zero.
  return checked_entry(LAYOUTS, dot_mode, DOT_8);
}

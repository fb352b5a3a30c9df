// What the dot modes change in the chart's layout besides the scale.
#pragma once

#include <cstdint>
#include <string_view>

// The left edge of the chart frame, the start of day 0.
inline constexpr std::int32_t CHART_LEFT = 10;

struct ChartLayout {
  std::int32_t legend_column;
  std::string_view legend_text;
  std::int32_t legend_unit;    // u: the legend's unit of x and its row's y
  std::string_view day_scale;  // empty: no day scale
  bool marks;                  // "+" and "-" inside the frame
};

// The layout of the current dot_mode.
const ChartLayout& chart_layout();

// xterm.js (6, with the image addon, its DOM renderer, DejaVu Sans Mono) as
// measured at each font size: its cells are a fractional number of pixels
// wide, which its cell-size answer rounds, while the text area and the sixel
// geometry tell them exactly. The widths as measured from 12 to 18 px; the
// height (18 pixels a row, 450 the text area) as measured at 15 px.
#pragma once

#include <string>

namespace harness {

struct XtermJsFont {
  int px;
  int rounded;  // the cell's width as CSI 16 t tells it
  int area;     // the text area's width (CSI 14 t, the sixel geometry): 80 cells
};

inline constexpr XtermJsFont XTERM_JS_FONTS[] = {{12, 7, 578}, {13, 8, 626},  {14, 8, 674},
                                                 {15, 9, 722}, {16, 10, 771}, {17, 10, 819},
                                                 {18, 11, 867}};
inline constexpr int XTERM_JS_ROW_PIXELS = 18;

// Its answers to the cell size, the text area, the sixel geometry and colour
// registers, then its device attributes.
inline std::string xterm_js_answers(const XtermJsFont& font) {
  const std::string area = std::to_string(font.area);
  const std::string height = std::to_string(25 * XTERM_JS_ROW_PIXELS);
  return "\x1b[6;" + std::to_string(XTERM_JS_ROW_PIXELS) + ";" + std::to_string(font.rounded) +
         "t\x1b[4;" + height + ";" + area + "t\x1b[?2;0;" + area + ";" + height +
         "S\x1b[?1;0;256S\x1b[?62;4;9;22c";
}

}  // namespace harness

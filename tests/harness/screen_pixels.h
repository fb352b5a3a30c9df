// A real terminal's screenshot read against the screen model: the blank
// cells' pixels against the graphics plane, the text cells' background
// against the pictures' unlit dots, a row's cells against one colour. Cells
// are of a page's or a window's pixels, fractional where the terminal lays
// them out so. Text cells and a row's cells are read off their edges (two
// pixels at the sides, where a glyph of a cell beside it may reach, one at
// the top and the bottom); blank cells as the margins given.
#pragma once

#include <string>

#include "platform/graphics/palette.h"
#include "platform/image/rgb_image.h"
#include "platform/screen_model.h"
#include "platform/test_machine.h"

namespace harness {

struct CellSize {
  double width = 0;
  double height = 0;
};

// Within 2 in each channel.
bool near_colour(platform::Rgb a, platform::Rgb b);

// What a comparison of blank cells leaves out: the pixels within `side`
// pixels across and `end` pixels down of a cell that is not blank (where
// its glyph may reach, or a fractional cell's edge blends), and the last
// `row_end` pixels of each row (where xterm.js's DOM renderer shows its own
// background beside rows of cells that are not pictures). The pixels
// between two blank cells are compared, so a line of one pixel left over
// where text or a picture was shows there too.
struct Margins {
  int side = 2;
  int end = 1;
  int row_end = 3;
};
// For a terminal of whole-pixel cells that draws each glyph within its own
// cell (xterm, foot): every pixel of every blank cell.
constexpr Margins EXACT_CELLS{0, 0, 0};

// The pixels of the model's blank cells unlike the plane under them, its
// unlit dots as `unlit`, told as their number and the first; empty where
// none is, in the model's rows up to `last_row`. Blank cells a fallback
// glyph beside them may reach into count as not blank.
std::string blank_cells_unlike_plane(const platform::RgbImage& shot, const platform::TestMachine& m,
                                     CellSize cell, platform::Rgb unlit,
                                     int last_row = platform::SCREEN_ROWS, Margins margins = {});

// Of the model's text cells above its last row (not reversed, not the blocks
// of ■), the share of pixels in the pictures' unlit colour: their
// background, which must be the pictures' (a grey box on a dark picture
// where it is not).
double text_background_share(const platform::RgbImage& shot, const platform::ScreenModel& screen,
                             CellSize cell, platform::Rgb unlit);

// The pixels of the screen's cells `first_column` to `last_column` of `row`
// (1-based) not in `colour`.
int pixels_unlike(const platform::RgbImage& shot, CellSize cell, int row, int first_column,
                  int last_column, platform::Rgb colour);

// An end of the program at the chart, after which the run script writes its
// prompt (PROMPT and the status) in the terminal's own colours.
struct ProgramEnd {
  const char* name;
  const char* typed;  // at the chart: Esc there and at the title, or Ctrl-C
  int status;
  int prompt_row;  // the line below the last text, on either theme
};
inline constexpr ProgramEnd FAREWELL{"farewell", "\x1b\x1b", 1, 23};
inline constexpr ProgramEnd CTRL_C{"Ctrl-C", "\x03", 0, 25};

// What the screen after an end shows against the program's last screen
// (`last`, the model after the same keys): the blank cells of its rows above
// the prompt's against its plane, none of them scrolled away, and the
// prompt's row in the terminal's own background `own`, the prompt's cells
// with text in them. The faults found as a readable list, empty where none
// is.
std::string end_screen_faults(const platform::RgbImage& shot, const platform::TestMachine& last,
                              CellSize cell, platform::Rgb unlit, platform::Rgb own,
                              const ProgramEnd& end, Margins margins = {});

}  // namespace harness

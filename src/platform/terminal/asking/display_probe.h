// Chooses how the terminal shows the graphics plane: one batch of queries at
// start, the device attributes last, and a choice from the replies (or from
// the user's setting) that the frames follow.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/terminal/asking/ambiguous_width.h"
#include "platform/terminal/asking/display_replies.h"
#include "platform/terminal/displays/display_mode.h"

namespace platform {

// The environment variable that overrides the choice.
inline constexpr std::string_view GRAPHICS_VARIABLE = "TOV_GRAPHICS";

// A variable of the process environment, where it is set.
using Environment = std::function<std::optional<std::string>(std::string_view name)>;

// What the environment says of the terminal and of the user's wish.
struct DisplaySettings {
  // Inside tmux or GNU screen: braille, and no kitty query (it would set the
  // pane title).
  bool multiplexer = false;
  // The kitty query is harmless here (not a multiplexer, not the Linux
  // console, which prints it).
  bool kitty_query = true;
  // TOV_GRAPHICS=kitty|sixel|braille; unset or "auto": the terminal decides.
  std::optional<PictureKind> forced{};
  // TOV_GRAPHICS held something else: the message to show.
  std::string complaint{};
  // Whether the background COLORFGBG names (its last field, a colour number
  // 0 to 15) is light: the guess where the terminal does not tell its
  // background.
  std::optional<bool> light_background{};
};
DisplaySettings display_settings(const Environment& environment);

// The terminal's size in cells and, as the kernel was told, in pixels (0
// where unknown).
struct WindowSize {
  int rows = 0;
  int columns = 0;
  PixelSize pixels;
};

// The queries, the device attributes and a cursor report last.
std::string display_queries(bool kitty_query);

// The queries that tell the cell size, asked again after a resize (which may
// come with another font), the device attributes last.
inline constexpr std::string_view CELL_SIZE_QUERIES = "\x1b[16t\x1b[14t\x1b[?2;1;0S\x1b[c";

// The terminal's cell in pixels, from the most trusted source that tells it
// (the replies to those queries and the window's size), at start and after a
// resize alike.
std::optional<CellSize> cell_size(const DisplayReplies& replies, const WindowSize& size);

// Everything the start asks, in one write: a cursor report, ■ and a cursor
// report (how wide the terminal draws it), the display queries; then the
// cursor back where it was and everything from there on erased, the square
// and whatever the terminal printed of the queries.
std::string start_queries(bool kitty_query);

// Sends the start's queries and reads the replies until the batch is
// finished or `timeout_ms` passes. Keys typed meanwhile, and the bytes of a
// reply cut off at the bound, are appended to `typed_ahead` in order. The
// replies still owed come later, among the keys.
DisplayReplies ask_terminal(int in_fd, int out_fd, int timeout_ms, bool kitty_query,
                            std::string& typed_ahead);

// How many columns on the cursor went for ■, from the first two cursor
// reports: none where they did not come or the cursor changed rows.
std::optional<int> square_columns(const DisplayReplies& replies);
// How wide the terminal drew ■: one column, two, or unknown.
AmbiguousWidth square_width(const DisplayReplies& replies);

// The display for these replies: kitty for kitty 0.28 and later and Ghostty,
// sixel where the terminal has sixel, a known cell size and room for the
// picture, braille otherwise; the user's setting overrides. A light
// background, as the terminal tells it or else as COLORFGBG names it, is
// painted, and so is one that neither tells.
DisplayMode choose_display(const DisplayReplies& replies, const WindowSize& size,
                           const DisplaySettings& settings);

}  // namespace platform

#include "platform/terminal/asking/display_probe.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/screen_model.h"
#include "platform/terminal/asking/reply_wait.h"
#include "platform/terminal/modes/terminal_modes.h"

namespace platform {
namespace {

// Kitty's graphics query (a 1 x 1 picture, never shown): ESC _ G i=31 ; OK
// comes back where the protocol is there.
constexpr std::string_view KITTY_QUERY = "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\";
// XTVERSION, cell size, text area size, sixel geometry, sixel colour
// registers, default background, palette colour 0 (what a painted cell's
// black is), the device attributes, and last a cursor
// report, which every terminal that got this far answers: whichever of the
// two comes first ends the wait.
constexpr std::string_view QUERIES =
    "\x1b[>0q\x1b[16t\x1b[14t\x1b[?2;1;0S\x1b[?1;1;0S\x1b]11;?\x1b\\\x1b]4;0;?\x1b\\\x1b[c"
    "\x1b[6n";
constexpr std::string_view POSITION_REQUEST = "\x1b[6n";
// The cursor reports of the start: before and after the square, and last.
constexpr int START_REPORTS = 3;
// On every screen the lit dots lie in the cell rows 1 to 15: a sixel picture
// is that tall.
constexpr int PICTURE_ROWS = 15;
// A sixel picture needs a register for each palette colour.
constexpr int PALETTE_COLOURS = 16;
// A cell size for a forced sixel display where the terminal tells none.
constexpr PixelSize FALLBACK_CELL{8, 16};
// The first kitty whose pictures under the text are drawn right.
constexpr int KITTY_MINOR = 28;

bool starts_with(const std::optional<std::string>& value, std::string_view prefix) {
  return value && value->starts_with(prefix);
}

// The value as one printable line.
std::string printable(std::string_view value) {
  constexpr std::size_t SHOWN = 40;
  std::string shown;
  for (char c : value.substr(0, SHOWN)) shown.push_back(c >= ' ' && c <= '~' ? c : '?');
  if (value.size() > SHOWN) shown += "...";
  return shown;
}

// A cell size out of a size in pixels over the cells, where it is one a
// font could have; where `exact`, only where the pixels divide exactly.
std::optional<CellSize> plausible_cell(PixelSize total, const WindowSize& size, bool exact) {
  if (size.columns <= 0 || size.rows <= 0 || total.width <= 0 || total.height <= 0) return {};
  if (exact && (total.width % size.columns != 0 || total.height % size.rows != 0)) return {};
  const CellSize cell{CellSpan(total.width, size.columns), CellSpan(total.height, size.rows)};
  const PixelSize whole = cell.rounded();
  if (whole.width < 4 || whole.width > 128 || whole.height < whole.width ||
      whole.height > 3 * whole.width) {
    return {};
  }
  return cell;
}

bool kitty_draws_under_text(std::string_view version) {
  std::string lower;
  for (char c : version) lower.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  if (lower.find("ghostty") != std::string::npos) return true;
  if (!lower.starts_with("kitty(")) return false;
  int major = 0;
  int minor = 0;
  std::size_t i = 6;
  for (int* part : {&major, &minor}) {
    if (i >= lower.size() || lower[i] < '0' || lower[i] > '9') return false;
    for (; i < lower.size() && lower[i] >= '0' && lower[i] <= '9' && *part < 10000; ++i) {
      *part = *part * 10 + (lower[i] - '0');
    }
    if (part == &major && (i >= lower.size() || lower[i++] != '.')) return false;
  }
  return major > 0 || minor >= KITTY_MINOR;
}

bool sixel_fits(const CellSize& cell, const std::optional<PixelSize>& limit) {
  return !limit || (cell.width.edge(SCREEN_COLUMNS) <= limit->width &&
                    cell.height.edge(PICTURE_ROWS) <= limit->height);
}

bool has_sixel(const DisplayReplies& replies) {
  for (int a : replies.attributes) {
    if (a == 4) return true;
  }
  return false;
}

// Relative luminance above one half: a light background.
bool light(const Rgb& colour) {
  const auto linear = [](std::uint8_t level) {
    const double v = level / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) +
             0.0722 * linear(colour.blue) >
         0.5;
}

// COLORFGBG ("15;0", "0;default;15"): whether its last field names a light
// colour, taken as the 16 colours of the program's own screen.
std::optional<bool> light_by_number(std::string_view colours) {
  const std::string_view field = colours.substr(colours.rfind(';') + 1);
  int number = 0;
  const auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), number);
  if (error != std::errc{} || end != field.data() + field.size() || number < 0 || number > 15) {
    return std::nullopt;
  }
  for (std::uint8_t index = 0; index < PALETTE_COLOURS; ++index) {
    const int sgr = palette_foreground(index);
    if (sgr == (number < 8 ? 30 + number : 82 + number)) {
      return light(graphics_colour(ImageStyle::SCREEN, index));
    }
  }
  return std::nullopt;
}

}  // namespace

// The text area over the rows and columns gives the cell exactly, also where
// it is a fraction of pixels wide, which the cell size told rounds: it must
// round to that. Then the cell size told, then the sixel geometry or the
// kernel's pixels where they divide exactly into the cells.
std::optional<CellSize> cell_size(const DisplayReplies& replies, const WindowSize& size) {
  if (replies.text_area) {
    const auto cell = plausible_cell(*replies.text_area, size, false);
    if (cell && (!replies.cell || cell->rounded() == *replies.cell)) return cell;
  }
  if (replies.cell) return CellSize(*replies.cell);
  if (replies.sixel_geometry) {
    if (const auto cell = plausible_cell(*replies.sixel_geometry, size, true)) return cell;
  }
  return plausible_cell(size.pixels, size, true);
}

DisplaySettings display_settings(const Environment& environment) {
  DisplaySettings settings;
  const std::optional<std::string> term = environment("TERM");
  settings.multiplexer = environment("TMUX") || environment("STY") || starts_with(term, "screen") ||
                         starts_with(term, "tmux");
  settings.kitty_query = !settings.multiplexer && term != "linux";
  if (const std::optional<std::string> colours = environment("COLORFGBG")) {
    settings.light_background = light_by_number(*colours);
  }
  const std::string wish = environment(GRAPHICS_VARIABLE).value_or("");
  if (wish == "kitty") {
    settings.forced = PictureKind::KITTY;
  } else if (wish == "sixel") {
    settings.forced = PictureKind::SIXEL;
  } else if (wish == "braille") {
    settings.forced = PictureKind::BRAILLE;
  } else if (!wish.empty() && wish != "auto") {
    settings.complaint = "tov: " + std::string(GRAPHICS_VARIABLE) + "=" + printable(wish) +
                         " is none of kitty, sixel, braille, auto; the terminal decides\n";
  }
  return settings;
}

std::string display_queries(bool kitty_query) {
  return (kitty_query ? std::string(KITTY_QUERY) : std::string()) + std::string(QUERIES);
}

std::string start_queries(bool kitty_query) {
  return "\x1b"
         "7" +
         std::string(POSITION_REQUEST) + "■" + std::string(POSITION_REQUEST) +
         display_queries(kitty_query) +
         "\x1b"
         "8\x1b[J";
}

DisplayReplies ask_terminal(int in_fd, int out_fd, int timeout_ms, bool kitty_query,
                            std::string& typed_ahead) {
  DisplayReplies replies;
  replies.reports_owed = START_REPORTS;
  // An end meanwhile waits for the cursor reports still to come, the last
  // reply among them.
  terminal_modes::owe_replies(replies.reports_owed, 'R');
  terminal_modes::write_all(out_fd, start_queries(kitty_query));
  std::string input;
  await_replies(in_fd, timeout_ms, input, [&](std::string& unread) {
    take_display_replies(unread, replies, typed_ahead);
    terminal_modes::owe_replies(std::max(replies.reports_owed, 0), 'R');
    return replies.finished;
  });
  terminal_modes::owe_replies(0);
  typed_ahead.append(input);
  return replies;
}

std::optional<int> square_columns(const DisplayReplies& replies) {
  if (replies.reports.size() < 2 || replies.reports[1].row != replies.reports[0].row) {
    return std::nullopt;
  }
  return replies.reports[1].column - replies.reports[0].column;
}

AmbiguousWidth square_width(const DisplayReplies& replies) {
  const std::optional<int> columns = square_columns(replies);
  if (columns == 1) return AmbiguousWidth::NARROW;
  if (columns == 2) return AmbiguousWidth::WIDE;
  return AmbiguousWidth::UNKNOWN;
}

DisplayMode choose_display(const DisplayReplies& answered, const WindowSize& size,
                           const DisplaySettings& settings) {
  // Without the last answers the terminal did not answer in time.
  static const DisplayReplies none;
  const DisplayReplies& replies = answered.finished ? answered : none;
  DisplayMode display;
  display.cell = cell_size(replies, size);
  display.sixel_limit = replies.sixel_geometry;
  display.background = replies.background;
  // A background that cannot be learned is painted as a light one: on a dark
  // one that shows no difference.
  display.painted =
      replies.background ? light(*replies.background) : settings.light_background.value_or(true);
  // A painted cell's black is the palette's colour 0, which is not black in
  // every terminal: the pictures' unlit dots take the same colour.
  if (display.painted) display.background = replies.palette_black.value_or(Rgb{});
  const bool registers = replies.colour_registers.value_or(PALETTE_COLOURS) >= PALETTE_COLOURS;
  if (settings.forced) {
    display.kind = *settings.forced;
  } else if (settings.multiplexer) {
    display.kind = PictureKind::BRAILLE;
  } else if (replies.kitty_graphics && kitty_draws_under_text(replies.version)) {
    display.kind = PictureKind::KITTY;
  } else if (has_sixel(replies) && display.cell && registers &&
             sixel_fits(*display.cell, display.sixel_limit)) {
    display.kind = PictureKind::SIXEL;
  }
  if (settings.forced == PictureKind::SIXEL) {
    // The user knows better than the terminal's limit; the cell size is the
    // best guess there is.
    display.sixel_limit.reset();
    if (!display.cell && size.columns > 0 && size.rows > 0 && size.pixels.width >= size.columns &&
        size.pixels.height >= size.rows) {
      display.cell = PixelSize{size.pixels.width / size.columns, size.pixels.height / size.rows};
    }
    if (!display.cell) display.cell = FALLBACK_CELL;
  }
  return display;
}

}  // namespace platform

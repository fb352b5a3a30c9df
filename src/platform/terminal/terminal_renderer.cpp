#include "platform/terminal/terminal_renderer.h"

#include <algorithm>
#include <vector>

#include "platform/graphics/palette.h"
#include "platform/terminal/cursor_moves.h"
#include "platform/terminal/displays/braille.h"
#include "platform/terminal/rendition.h"

namespace platform {
namespace {

// Unchanged cells up to this many columns are written again rather than
// skipped when that is shorter than moving the cursor over them.
constexpr int MAX_REWRITTEN_GAP = 8;

constexpr std::string_view REPAINT = "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";
// On a painted screen, the default foreground: the screen's bright white.
constexpr std::uint8_t PAINTED_FOREGROUND = 97;

// A frame with a picture is shown whole, once its last byte has come.
constexpr std::string_view BEGIN_SYNCHRONIZED = "\x1b[?2026h";
constexpr std::string_view END_SYNCHRONIZED = "\x1b[?2026l";

bool is_blank(const Cell& cell) {
  if (cell.kind == Cell::SINGLE) return cell.byte == ' ';
  return cell.byte == 0x81 && cell.trail == 0x40;  // the full-width space
}

}  // namespace

TerminalRenderer::TerminalRenderer(GlyphTable& glyphs)
    : glyphs_(glyphs), plane_display_(mode_, rows_) {}

std::size_t TerminalRenderer::index(int row, int column) {
  return static_cast<std::size_t>(row - 1) * SCREEN_COLUMNS + static_cast<std::size_t>(column - 1);
}

void TerminalRenderer::set_cell_geometry(DotGeometry cell) {
  cell_ = cell;
  plane_generation_.reset();
}

void TerminalRenderer::repaint(int rows, int columns) {
  rows_ = std::clamp(rows, 1, SCREEN_ROWS);
  columns_ = std::clamp(columns, 1, SCREEN_COLUMNS);
  clear_first_ = true;
  plane_display_.choose(mode_, rows_);
}

void TerminalRenderer::set_display_mode(const DisplayMode& display) {
  mode_ = display;
  clear_first_ = true;
  plane_display_.choose(mode_, rows_);
}

TerminalRenderer::Shown TerminalRenderer::blank_or_braille(int row, int column,
                                                           Attributes attributes) const {
  // A reversed blank shows its colour; any other blank only the plane, as
  // braille or under a picture, as the display has it.
  if (attributes.reverse) return Shown{.attributes = attributes};
  const BrailleCell b = plane_display_->braille(row, column);
  if (b.pattern == 0) return Shown{};
  return Shown{Shown::BRAILLE, b.pattern, b.colour, {}};
}

void TerminalRenderer::compose(const ScreenModel& screen) {
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      const Cell& c = screen.cell(row, column);
      Shown& s = wanted_[index(row, column)];
      if (is_blank(c)) {
        s = blank_or_braille(row, column, c.attributes);
      } else if (c.kind == Cell::SINGLE) {
        s = Shown{Shown::SINGLE, c.byte, 0, c.attributes};
      } else if (c.kind == Cell::LEAD && column < columns_) {
        s = Shown{Shown::DOUBLE, c.byte, c.trail, c.attributes};
      } else if (c.kind == Cell::TRAIL && column > 1 &&
                 wanted_[index(row, column - 1)].kind == Shown::DOUBLE) {
        s = Shown{Shown::DOUBLE_TAIL, c.byte, c.trail, c.attributes};
      } else {  // half a character that does not fit
        s = blank_or_braille(row, column, {});
      }
    }
  }
}

// A block element that goes may leave its smear on the cells beside it
// (xterm's antialiased full block): those cells are written again too.
void TerminalRenderer::mark_smeared_neighbours() {
  std::vector<std::size_t> smeared;
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column < columns_; ++column) {
      const std::size_t i = index(row, column);
      const Shown& s = terminal_.shown[i];
      if (s.kind != Shown::DOUBLE || !glyphs_.double_byte(s.first, s.second).block) continue;
      if (wanted_[i] == s && wanted_[i + 1] == terminal_.shown[i + 1]) continue;
      if (column > 1) smeared.push_back(i - 1);
      if (column + 2 <= columns_) smeared.push_back(i + 2);
    }
  }
  for (std::size_t i : smeared) terminal_.shown[i].kind = Shown::STALE;
}

int TerminalRenderer::unit_width(int row, int column) const {
  return wanted_[index(row, column)].kind == Shown::DOUBLE ? 2 : 1;
}

bool TerminalRenderer::unit_changed(const Terminal& t, int row, int column) const {
  const std::size_t i = index(row, column);
  if (wanted_[i] != t.shown[i]) return true;
  return unit_width(row, column) == 2 && wanted_[i + 1] != t.shown[i + 1];
}

// Text in its colour; on a painted screen on black, the default colour white.
Rendition TerminalRenderer::text_rendition(const Attributes& attributes) const {
  const bool painted = mode_.painted;
  const std::uint8_t foreground =
      painted && attributes.foreground == 0 ? PAINTED_FOREGROUND : attributes.foreground;
  return Rendition{foreground, attributes.reverse, painted};
}

// The rendition a cell needs; none for a blank, which looks the same in any
// foreground colour.
std::optional<Rendition> TerminalRenderer::rendition_of(const Shown& s) const {
  switch (s.kind) {
    case Shown::BLANK:
      if (!s.attributes.reverse) return std::nullopt;
      return text_rendition(s.attributes);
    case Shown::BRAILLE:
      return Rendition{static_cast<std::uint8_t>(palette_foreground(s.second)), false,
                       mode_.painted};
    default:
      return text_rendition(s.attributes);
  }
}

void TerminalRenderer::draw_unit(int row, int column, std::string& out,
                                 Rendition& rendition) const {
  const Shown& s = wanted_[index(row, column)];
  const std::optional<Rendition> wanted = rendition_of(s);
  change_rendition(out, rendition, wanted.value_or(Rendition{.black = mode_.painted}),
                   wanted.has_value());
  switch (s.kind) {
    case Shown::BLANK:
      out.push_back(' ');
      break;
    case Shown::SINGLE:
      out += glyphs_.single(s.first);
      break;
    case Shown::DOUBLE:
      out += glyphs_.double_byte(s.first, s.second).text;
      break;
    case Shown::BRAILLE:
      append_braille(out, s.first);
      break;
    case Shown::DOUBLE_TAIL:
    case Shown::STALE:  // only ever what the terminal shows, never wanted
      break;
  }
}

void TerminalRenderer::move_to(Terminal& t, int row, int column, std::string& out) const {
  if (t.row == row && t.column == column) return;
  std::string move = cursor_position(row, column);
  if (t.row != 0) {
    std::string relative = vertical_move(t.row, row) + horizontal_move(t.column, column);
    if (relative.size() < move.size()) move = std::move(relative);
  }
  if (t.row == row && t.column != 0 && t.column < column &&
      column - t.column <= MAX_REWRITTEN_GAP) {
    // Writing the cells in between may be shorter than moving over them.
    std::string gap;
    Rendition rendition = t.rendition;
    int c = t.column;
    while (c < column && wanted_[index(row, c)].kind != Shown::DOUBLE_TAIL &&
           !picture_covers_blank(row, c)) {
      draw_unit(row, c, gap, rendition);
      c += unit_width(row, c);
    }
    if (c == column && gap.size() <= move.size()) {
      for (int k = t.column; k < column; ++k) t.shown[index(row, k)] = wanted_[index(row, k)];
      out += gap;
      t.rendition = rendition;
      t.column = column;
      return;
    }
  }
  out += move;
  t.row = row;
  t.column = column;
}

void TerminalRenderer::write_unit(Terminal& t, int row, int column, std::string& out) const {
  move_to(t, row, column, out);
  draw_unit(row, column, out, t.rendition);
  const int width = unit_width(row, column);
  for (int k = 0; k < width; ++k) t.shown[index(row, column + k)] = wanted_[index(row, column + k)];
  t.column += width;
  // Without wrapping, the cursor stays on the last column.
  if (t.column > columns_) t.column = 0;
}

// Draws the changed cells row by row; with `only`, just those that need
// that rendition (blanks need none and wait for a pass without `only`).
void TerminalRenderer::draw_changes(Terminal& t, const std::optional<Rendition>& only,
                                    std::string& out) const {
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; column += unit_width(row, column)) {
      if (!unit_changed(t, row, column)) continue;
      if (only && rendition_of(wanted_[index(row, column)]) != only) continue;
      write_unit(t, row, column, out);
    }
  }
}

// Draws the changed cells one rendition at a time, the terminal's current one
// first, so that colours change once each rather than at every curve crossing.
void TerminalRenderer::draw_by_rendition(Terminal& t, std::string& out) const {
  std::vector<Rendition> renditions{t.rendition};
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; column += unit_width(row, column)) {
      if (!unit_changed(t, row, column)) continue;
      const auto r = rendition_of(wanted_[index(row, column)]);
      if (r && std::find(renditions.begin(), renditions.end(), *r) == renditions.end()) {
        renditions.push_back(*r);
      }
    }
  }
  for (const Rendition& r : renditions) draw_changes(t, r, out);
  draw_changes(t, std::nullopt, out);
}

void TerminalRenderer::count_changes() {
  changes_ = {};
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; column += unit_width(row, column)) {
      if (!unit_changed(terminal_, row, column)) continue;
      const Shown& s = wanted_[index(row, column)];
      changes_.cells += unit_width(row, column);
      switch (s.kind) {
        case Shown::SINGLE:
          changes_.bytes += glyphs_.single(s.first).size();
          break;
        case Shown::DOUBLE:
          changes_.bytes += glyphs_.double_byte(s.first, s.second).plain_bytes;
          break;
        case Shown::BRAILLE:
          changes_.bytes += 3;
          break;
        default:
          changes_.bytes += 1;
      }
    }
  }
}

// Whether writing a space at this blank cell would erase a picture.
bool TerminalRenderer::picture_covers_blank(int row, int column) const {
  return plane_display_->picture_in_row(row) && wanted_[index(row, column)] == Shown{};
}

// The rows of the frame as the display is given them.
TextGrid TerminalRenderer::text_grid() const {
  TextGrid grid{.rows = rows_,
                .columns = columns_,
                .cell = cell_,
                .normal_rendition = terminal_.rendition == Rendition{}};
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; ++column) {
      const std::size_t i = index(row, column);
      grid.reversed[i] = wanted_[i].attributes.reverse;
      grid.blanked[i] = wanted_[i] == Shown{} && terminal_.shown[i] != Shown{};
    }
  }
  return grid;
}

// Some terminals keep the text of the cells a sixel picture is drawn over
// (xterm.js: in its buffer, and as slivers beside the picture): the rows a
// picture overwrites are erased before it, where they show anything. Their
// text is drawn again after it.
std::string TerminalRenderer::erase_under_pictures(const PicturesSent& sent) const {
  std::string out;
  Rendition rendition = terminal_.rendition;
  for (int row = 1; row <= rows_; ++row) {
    if (!sent.overwritten[static_cast<std::size_t>(row)]) continue;
    const auto first = terminal_.shown.begin() + static_cast<std::ptrdiff_t>(index(row, 1));
    if (std::all_of(first, first + columns_, [](const Shown& s) { return s == Shown{}; })) {
      continue;
    }
    change_rendition(out, rendition, Rendition{.black = mode_.painted}, false);
    out += cursor_position(row, 1) + "\x1b[" + std::to_string(columns_) + "X";
  }
  change_rendition(out, rendition, terminal_.rendition, true);
  return out;
}

void TerminalRenderer::take_pictures_sent(const PicturesSent& sent) {
  if (!sent.any) return;
  picture_sent_ = true;
  for (int row = 1; row <= rows_; ++row) {
    if (!sent.overwritten[static_cast<std::size_t>(row)]) continue;
    for (int column = 1; column <= columns_; ++column) terminal_.shown[index(row, column)] = {};
  }
  if (sent.normal_rendition) terminal_.rendition = {};
  if (sent.cursor) {
    terminal_.row = sent.cursor->row;
    terminal_.column = sent.cursor->column;
  }
}

// After a clear, the program's cells on black: each row erased in that
// background, the way a full-screen program paints its screen.
void TerminalRenderer::paint_cells(std::string& out) {
  out += "\x1b[40m";
  terminal_.rendition = Rendition{.black = true};
  const std::string erase = "\x1b[" + std::to_string(columns_) + "X";
  for (int row = 1; row <= rows_; ++row) {
    if (row > 1) out += cursor_position(row, 1);
    out += erase;
  }
  terminal_.row = rows_;
}

void TerminalRenderer::frame(const ScreenModel& screen, const GraphicsPlane& plane, bool final,
                             std::string& out) {
  changes_ = {};
  const bool plane_changed = plane_generation_ != plane.generation();
  if (!clear_first_ && !final && !plane_changed && screen.generation() == screen_generation_) {
    return;
  }
  screen_generation_ = screen.generation();
  if (plane_changed) plane_display_.plane_changed(plane, cell_);
  plane_generation_ = plane.generation();
  const std::size_t frame_start = out.size();
  picture_sent_ = false;
  if (clear_first_) {
    out += REPAINT;
    terminal_ = Terminal{};
    terminal_.row = 1;
    terminal_.column = 1;
    clear_first_ = false;
    if (mode_.painted) paint_cells(out);
    // The clear erased the pictures too.
    plane_display_->cleared(plane);
    picture_generation_.reset();
  }
  compose(screen);
  // Before the pictures: a smeared cell over sixel dots is mended by its band.
  mark_smeared_neighbours();
  const bool plane_new = picture_generation_ != plane.generation();
  const std::size_t pictures_start = out.size();
  const PicturesSent sent = plane_display_->send(plane, plane_new, text_grid(), out);
  out.insert(pictures_start, erase_under_pictures(sent));
  take_pictures_sent(sent);
  picture_generation_ = plane.generation();
  count_changes();
  // Two orders of drawing; the shorter is sent.
  Terminal by_rows = terminal_;
  std::string rows_out;
  draw_changes(by_rows, std::nullopt, rows_out);
  Terminal by_rendition = terminal_;
  std::string rendition_out;
  draw_by_rendition(by_rendition, rendition_out);
  const bool renditions_first = rendition_out.size() < rows_out.size();
  terminal_ = renditions_first ? by_rendition : by_rows;
  out += renditions_first ? rendition_out : rows_out;

  home_row_ = std::clamp(screen.cursor_row(), 1, rows_);
  home_column_ = std::clamp(screen.cursor_column(), 1, columns_);
  const bool visible = screen.cursor_visible();
  if (visible || final) move_to(terminal_, home_row_, home_column_, out);
  if (cursor_visible_ != visible) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursor_visible_ = visible;
  }
  if (picture_sent_) {
    out.insert(frame_start, BEGIN_SYNCHRONIZED);
    out += END_SYNCHRONIZED;
  }
}

// Blanks count for nothing, painted ones too: the end erases them in the
// terminal's own colours, so the prompt takes the line below the last text
// and the screen above it stays whole.
int TerminalRenderer::last_row_shown() const {
  for (int row = rows_; row >= 1; --row) {
    for (int column = 1; column <= columns_; ++column) {
      if (terminal_.shown[index(row, column)] != Shown{}) return row;
    }
  }
  return 0;
}

std::string TerminalRenderer::restore_sequence() const {
  std::string out;
  if (mode_.kind != PictureKind::BRAILLE) {
    // A string terminator ends an image command a signal cut; outside one it
    // does nothing. So does the end of synchronized output.
    out += "\x1b\\";
    out += END_SYNCHRONIZED;
  }
  out += plane_display_->restore();
  // What comes after the program starts a line of its own below all it shows,
  // on cells erased in the terminal's own colours: blanks the program wrote
  // there keep its colour, which some terminals show in their cursor.
  const int last = last_row_shown();
  const bool own_line = home_column_ == 1 && home_row_ > last;
  return out + "\x1b[0m" + cursor_position(std::max(home_row_, last), home_column_) +
         "\x1b[?25h\x1b[?7h" + (own_line ? "" : "\r\n") + "\x1b[J";
}

}  // namespace platform

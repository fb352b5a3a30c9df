#include "platform/terminal/terminal_renderer.h"

#include <algorithm>
#include <vector>

#include "platform/graphics/palette.h"
#include "platform/terminal/displays/kitty_picture.h"
#include "platform/terminal/displays/sixel_picture.h"

namespace platform {
namespace {

// Unchanged cells up to this many columns are written again rather than
// skipped when that is shorter than moving the cursor over them.
constexpr int MAX_REWRITTEN_GAP = 8;

constexpr std::string_view REPAINT = "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";

// The program's own kitty image ("tov"), replaced by every new picture.
constexpr int KITTY_IMAGE_ID = 0x746f76;
// A frame with a picture is shown whole, once its last byte has come.
constexpr std::string_view BEGIN_SYNCHRONIZED = "\x1b[?2026h";
constexpr std::string_view END_SYNCHRONIZED = "\x1b[?2026l";

bool is_blank(const Cell& cell) {
  if (cell.kind == Cell::SINGLE) return cell.byte == ' ';
  return cell.byte == 0x81 && cell.trail == 0x40;  // the full-width space
}

std::string cursor_position(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string cursor_to_column(int column) {
  return "\x1b[" + std::to_string(column) + "G";
}

// A relative move by n (1 or more) with the final byte of its direction.
std::string cursor_by(int n, char direction) {
  return n == 1 ? std::string("\x1b[") + direction : "\x1b[" + std::to_string(n) + direction;
}

std::string cursor_forward(int columns) {
  return cursor_by(columns, 'C');
}

// The shortest way along a row from column `from` (0 where unknown) to `to`.
std::string horizontal_move(int from, int to) {
  if (from == to) return "";
  std::string best = cursor_to_column(to);
  const auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (to == 1) consider("\r");
  if (to > 1) consider(cursor_forward(to - 1).insert(0, 1, '\r'));
  if (from != 0 && to > from) consider(cursor_forward(to - from));
  if (from != 0 && to < from) {
    consider(cursor_by(from - to, 'D'));
    if (from - to <= 3) consider(std::string(static_cast<std::size_t>(from - to), '\b'));
  }
  return best;
}

// Up or down from row `from` to `to`, the column kept.
std::string vertical_move(int from, int to) {
  if (from == to) return "";
  return to > from ? cursor_by(to - from, 'B') : cursor_by(from - to, 'A');
}

void append_parameter(std::string& parameters, std::string_view p) {
  if (!parameters.empty()) parameters.push_back(';');
  parameters.append(p);
}

// Brings the terminal's rendition to `wanted` by the shorter of a change of
// what differs and a reset; a blank cell does not care for the foreground.
void change_rendition(std::string& out, TerminalRenderer::Rendition& current,
                      TerminalRenderer::Rendition wanted, bool foreground_matters) {
  if (!foreground_matters) wanted.foreground = current.foreground;
  if (current == wanted) return;
  std::string changes;
  if (current.reverse != wanted.reverse) append_parameter(changes, wanted.reverse ? "7" : "27");
  if (current.foreground != wanted.foreground) {
    append_parameter(changes, wanted.foreground == 0 ? "39" : std::to_string(wanted.foreground));
  }
  TerminalRenderer::Rendition after_reset = wanted;
  if (!foreground_matters) after_reset.foreground = 0;
  std::string reset = "0";
  if (after_reset.reverse) append_parameter(reset, "7");
  if (after_reset.foreground != 0) append_parameter(reset, std::to_string(after_reset.foreground));
  const bool by_reset = reset.size() < changes.size();
  out += "\x1b[";
  out += by_reset ? reset : changes;
  out += 'm';
  current = by_reset ? after_reset : wanted;
}

}  // namespace

std::size_t TerminalRenderer::index(int row, int column) {
  return static_cast<std::size_t>(row - 1) * SCREEN_COLUMNS + static_cast<std::size_t>(column - 1);
}

void TerminalRenderer::set_cell_geometry(DotGeometry cell) {
  cell_ = cell;
  braille_valid_ = false;
}

void TerminalRenderer::repaint(int rows, int columns) {
  rows_ = std::clamp(rows, 1, SCREEN_ROWS);
  columns_ = std::clamp(columns, 1, SCREEN_COLUMNS);
  clear_first_ = true;
}

void TerminalRenderer::set_picture_display(const PictureDisplay& display) {
  display_ = display;
  clear_first_ = true;
}

PictureKind TerminalRenderer::display_mode() const {
  if (display_.kind != PictureKind::SIXEL) return display_.kind;
  if (!display_.cell || rows_ < 2) return PictureKind::BRAILLE;
  const PixelSize cell = *display_.cell;
  if (cell.width <= 0 || cell.height <= 0 || cell.width > MAX_SIXEL_CELL ||
      cell.height > MAX_SIXEL_CELL) {
    return PictureKind::BRAILLE;
  }
  // The widest picture spans the plane, the tallest all rows but the last.
  const bool fits =
      !display_.sixel_limit || (SCREEN_COLUMNS * cell.width <= display_.sixel_limit->width &&
                                (rows_ - 1) * cell.height <= display_.sixel_limit->height);
  return fits ? PictureKind::SIXEL : PictureKind::BRAILLE;
}

void TerminalRenderer::update_braille(const GraphicsPlane& plane) {
  for (int row = 1; row <= SCREEN_ROWS; ++row) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
      braille_[index(row, column)] = braille_cell(plane, cell_, row, column);
    }
  }
  plane_generation_ = plane.generation();
  braille_valid_ = true;
}

TerminalRenderer::Shown TerminalRenderer::blank_or_braille(int row, int column,
                                                           Attributes attributes) const {
  // A reversed blank shows its colour; any other blank only the plane, which
  // a picture shows, except on a sixel display's last row.
  if (attributes.reverse) return Shown{.attributes = attributes};
  if (mode_ == PictureKind::KITTY || (mode_ == PictureKind::SIXEL && row < rows_)) return Shown{};
  const BrailleCell& b = braille_[index(row, column)];
  if (b.pattern == 0) return Shown{};
  return Shown{Shown::BRAILLE, b.pattern, b.colour, {}};
}

void TerminalRenderer::compose(const ScreenModel& screen, const GraphicsPlane& plane) {
  if (!braille_valid_ || plane.generation() != plane_generation_) update_braille(plane);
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

// The rendition a cell needs; none for a blank, which looks the same in any
// foreground colour.
std::optional<TerminalRenderer::Rendition> TerminalRenderer::rendition_of(const Shown& s) const {
  switch (s.kind) {
    case Shown::BLANK:
      if (!s.attributes.reverse) return std::nullopt;
      return Rendition{s.attributes.foreground, true};
    case Shown::BRAILLE:
      return Rendition{static_cast<std::uint8_t>(palette_foreground(s.second)), false};
    default:
      return Rendition{s.attributes.foreground, s.attributes.reverse};
  }
}

void TerminalRenderer::draw_unit(int row, int column, std::string& out,
                                 Rendition& rendition) const {
  const Shown& s = wanted_[index(row, column)];
  const std::optional<Rendition> wanted = rendition_of(s);
  change_rendition(out, rendition, wanted.value_or(Rendition{}), wanted.has_value());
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
           !sixel_covers_blank(row, c)) {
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

bool TerminalRenderer::lit(int row, int column) const {
  return braille_[index(row, column)].pattern != 0;
}

// Whether writing a space at this blank cell would erase a sixel picture.
bool TerminalRenderer::sixel_covers_blank(int row, int column) const {
  return mode_ == PictureKind::SIXEL && sixel_rows_[static_cast<std::size_t>(row)] &&
         wanted_[index(row, column)] == Shown{};
}

// Whether the plane's dots under a cell row differ from what the terminal's
// pictures show there.
bool TerminalRenderer::band_changed(const GraphicsPlane& plane, int row) const {
  const std::span<const std::uint8_t> dots = plane.dots();
  if (dots.size() != shown_dots_.size()) return true;
  const auto band = static_cast<std::size_t>(plane.width()) *
                    static_cast<std::size_t>(std::max(cell_.cell_height, 0));
  const std::size_t first = std::min(dots.size(), band * static_cast<std::size_t>(row - 1));
  const std::size_t end = std::min(dots.size(), first + band);
  return !std::equal(dots.begin() + static_cast<std::ptrdiff_t>(first),
                     dots.begin() + static_cast<std::ptrdiff_t>(end),
                     shown_dots_.begin() + static_cast<std::ptrdiff_t>(first));
}

// The plane as one kitty image at the top-left cell, when it differs from
// the image shown; an unlit plane deletes the image instead.
void TerminalRenderer::send_kitty_picture(const GraphicsPlane& plane, std::string& out) {
  const std::span<const std::uint8_t> dots = plane.dots();
  if (std::equal(dots.begin(), dots.end(), shown_dots_.begin(), shown_dots_.end())) return;
  picture_sent_ = true;
  if (std::all_of(dots.begin(), dots.end(), [](std::uint8_t d) { return d == 0; })) {
    out += kitty_delete(KITTY_IMAGE_ID);
  } else {
    KittyPlacement placement{
        .id = KITTY_IMAGE_ID, .columns = columns_, .rows = rows_, .source = std::nullopt};
    if (rows_ < SCREEN_ROWS || columns_ < SCREEN_COLUMNS) {
      placement.source =
          KittyPlacement::Rectangle{0, 0, std::min(plane.width(), columns_ * cell_.cell_width),
                                    std::min(plane.height(), rows_ * cell_.cell_height)};
    }
    out += cursor_position(1, 1);
    terminal_.row = 1;
    terminal_.column = 1;
    append_kitty_picture(out, plane_png(plane), placement);
  }
  shown_dots_.assign(dots.begin(), dots.end());
}

// Sixel bands for the rows whose dots changed and hold lit dots now or did in
// the picture shown, and for the rows where a text cell over lit dots turns
// blank. The text in those rows is drawn again over them.
void TerminalRenderer::send_sixel_pictures(const GraphicsPlane& plane, bool plane_new,
                                           std::string& out) {
  std::array<bool, SCREEN_ROWS + 1> lit_rows{};
  std::array<bool, SCREEN_ROWS + 1> send{};
  const int last = std::min(rows_ - 1, SCREEN_ROWS);  // a picture on the last row scrolls
  for (int row = 1; row <= last; ++row) {
    const auto r = static_cast<std::size_t>(row);
    for (int column = 1; column <= columns_; ++column) {
      if (!lit(row, column)) continue;
      lit_rows[r] = true;
      const std::size_t i = index(row, column);
      if (wanted_[i] == Shown{} && terminal_.shown[i] != Shown{}) send[r] = true;
    }
    if (plane_new && (lit_rows[r] || sixel_rows_[r]) && band_changed(plane, row)) send[r] = true;
  }
  const Rgb background = display_.background.value_or(Rgb{});  // black if unknown
  for (int first = 1; first <= last; ++first) {
    if (!send[static_cast<std::size_t>(first)]) continue;
    int end = first;
    while (end <= last && send[static_cast<std::size_t>(end)]) ++end;
    if (terminal_.rendition != Rendition{}) {
      out += "\x1b[0m";
      terminal_.rendition = {};
    }
    out += cursor_position(first, 1);
    out += sixel_picture(plane, cell_, *display_.cell, first - 1, end - 1, background);
    for (int row = first; row < end; ++row) {
      for (int column = 1; column <= columns_; ++column) terminal_.shown[index(row, column)] = {};
      sixel_rows_[static_cast<std::size_t>(row)] = lit_rows[static_cast<std::size_t>(row)];
    }
    terminal_.row = 0;  // where a picture leaves the cursor differs by terminal
    terminal_.column = 0;
    picture_sent_ = true;
    first = end;
  }
  if (plane_new) shown_dots_.assign(plane.dots().begin(), plane.dots().end());
}

void TerminalRenderer::frame(const ScreenModel& screen, const GraphicsPlane& plane, bool final,
                             std::string& out) {
  changes_ = {};
  const PictureKind mode = display_mode();
  if (mode != mode_) {
    mode_ = mode;
    clear_first_ = true;
  }
  const bool plane_changed = !braille_valid_ || plane.generation() != plane_generation_;
  if (!clear_first_ && !final && !plane_changed && screen.generation() == screen_generation_) {
    return;
  }
  screen_generation_ = screen.generation();
  const std::size_t frame_start = out.size();
  picture_sent_ = false;
  if (clear_first_) {
    out += REPAINT;
    terminal_ = Terminal{};
    terminal_.row = 1;
    terminal_.column = 1;
    clear_first_ = false;
    // The clear erased the pictures too.
    shown_dots_.assign(plane.dots().size(), 0);
    sixel_rows_ = {};
    picture_generation_.reset();
  }
  compose(screen, plane);
  // Before the pictures: a smeared cell over sixel dots is mended by its band.
  mark_smeared_neighbours();
  const bool plane_new = picture_generation_ != plane.generation();
  if (mode_ == PictureKind::KITTY && plane_new) send_kitty_picture(plane, out);
  if (mode_ == PictureKind::SIXEL) send_sixel_pictures(plane, plane_new, out);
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
  if (display_.kind != PictureKind::BRAILLE) {
    // A string terminator ends an image command a signal cut; outside one it
    // does nothing. So does the end of synchronized output.
    out += "\x1b\\";
    out += END_SYNCHRONIZED;
    if (display_.kind == PictureKind::KITTY) out += kitty_delete(KITTY_IMAGE_ID);
  }
  // What comes after the program starts a line of its own below all it shows.
  const int last = last_row_shown();
  const bool own_line = home_column_ == 1 && home_row_ > last;
  return out + "\x1b[0m" + cursor_position(std::max(home_row_, last), home_column_) +
         "\x1b[?25h\x1b[?7h" + (own_line ? "" : "\r\n");
}

}  // namespace platform

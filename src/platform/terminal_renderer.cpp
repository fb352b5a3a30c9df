/*
 * Sends the terminal only what differs between the screen wanted and the screen it shows. frame()
 * composes text and braille into wanted_, compares it with shown_ unit by unit, and has
 * write_unit() move the cursor and draw each change. shown_, the rendition and the cursor position
 * are a model of the terminal: whatever is sent must be recorded there, or later frames build on a
 * false picture. Generation numbers let an unchanged frame end early, and repaint() makes the next
 * one start from a cleared terminal.
 */
#include "platform/terminal_renderer.h"

#include <algorithm>

namespace platform {
namespace {

// Unchanged cells up to this many columns are written again rather than
// skipped when that is shorter than moving the cursor over them.
constexpr int MAX_REWRITTEN_GAP = 8;

// Wrapping off, normal attributes, cursor home, then clear. The attributes are reset before the
// clear because some terminals erase in the current colours.
constexpr std::string_view REPAINT = "\x1b[?7l\x1b[0m\x1b[H\x1b[2J";

// A cell that is not SINGLE is judged by both its bytes, and a blank lets the plane show through.
bool is_blank(const Cell& cell) {
  if (cell.kind == Cell::SINGLE) return cell.byte == ' ';
  return cell.byte == 0x81 && cell.trail == 0x40;  // the full-width space
}

// A parameter left out means 1, so row 9, column 1 is just "\x1b[9H".
std::string cursor_position(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string cursor_to_column(int column) {
  return "\x1b[" + std::to_string(column) + "G";
}

std::string cursor_forward(int columns) {
  return columns == 1 ? "\x1b[C" : "\x1b[" + std::to_string(columns) + "C";
}

void append_parameter(std::string& parameters, std::string_view p) {
  if (!parameters.empty()) parameters.push_back(';');
  parameters.append(p);
}

// Brings the terminal's rendition to `wanted` by the shorter of a change of
// what differs and a reset; a blank cell does not care for the foreground.
void change_rendition(std::string& out, TerminalRenderer::Rendition& current,
                      TerminalRenderer::Rendition wanted, bool foreground_matters) {
  // Keeping the current foreground makes it cost nothing, and `current` still tells the truth for
  // the text that follows.
  if (!foreground_matters) wanted.foreground = current.foreground;
  if (current == wanted) return;
  std::string changes;
  if (current.reverse != wanted.reverse) append_parameter(changes, wanted.reverse ? "7" : "27");
  if (current.foreground != wanted.foreground) {
    append_parameter(changes, wanted.foreground == 0 ? "39" : std::to_string(wanted.foreground));
  }
  // A reset also drops the foreground, so the record must say 0 when it is not set again.
  TerminalRenderer::Rendition after_reset = wanted;
  if (!foreground_matters) after_reset.foreground = 0;
  std::string reset = "0";
  if (after_reset.reverse) append_parameter(reset, "7");
  if (after_reset.foreground != 0) append_parameter(reset, std::to_string(after_reset.foreground));
  // From reversed 36 to normal, "27;39" loses to "0"; from 36 to 31, "31" beats "0;31". A tie goes
  // to the changes.
  const bool by_reset = reset.size() < changes.size();
  out += "\x1b[";
  out += by_reset ? reset : changes;
  out += 'm';
  current = by_reset ? after_reset : wanted;
}

}  // namespace

// The grids are laid out for the full screen width whatever the terminal's size, so an index does
// not move when the terminal is resized.
std::size_t TerminalRenderer::index(int row, int column) {
  return static_cast<std::size_t>(row - 1) * SCREEN_COLUMNS + static_cast<std::size_t>(column - 1);
}

void TerminalRenderer::set_cell_geometry(DotGeometry cell) {
  cell_ = cell;
  // Forces the braille to be worked out again even if the plane's generation number is the same as
  // before.
  braille_valid_ = false;
}

void TerminalRenderer::repaint(int rows, int columns) {
  // A larger terminal is used only up to the screen's own size, and a size of 0 counts as 1.
  rows_ = std::clamp(rows, 1, SCREEN_ROWS);
  columns_ = std::clamp(columns, 1, SCREEN_COLUMNS);
  clear_first_ = true;
}

// Covers the whole screen and not just the terminal's part, so a later repaint() at a larger size
// finds every cell ready.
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
  // A reversed blank shows its colour; any other blank only the plane.
  if (attributes.reverse) return Shown{.attributes = attributes};
  const BrailleCell& b = braille_[index(row, column)];
  // The attributes are dropped, so a blank that changes only its foreground equals the one shown
  // and sends nothing.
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
        // A DOUBLE is made only where a column follows, so reading index + 1 for its second half
        // stays within the row.
        s = Shown{Shown::DOUBLE, c.byte, c.trail, c.attributes};
      } else if (c.kind == Cell::TRAIL && column > 1 &&
                 wanted_[index(row, column - 1)].kind == Shown::DOUBLE) {
        // Depends on going from left to right: the cell before must already be composed in this
        // frame.
        s = Shown{Shown::DOUBLE_TAIL, c.byte, c.trail, c.attributes};
      } else {  // half a character that does not fit
        s = blank_or_braille(row, column, {});
      }
    }
  }
}

int TerminalRenderer::unit_width(int row, int column) const {
  return wanted_[index(row, column)].kind == Shown::DOUBLE ? 2 : 1;
}

// A double-byte character is sent whole, so a difference in either half means writing both.
bool TerminalRenderer::unit_changed(int row, int column) const {
  const std::size_t i = index(row, column);
  if (wanted_[i] != shown_[i]) return true;
  return unit_width(row, column) == 2 && wanted_[i + 1] != shown_[i + 1];
}

// Works on the caller's rendition and cursor column, so move_to() can try out a gap on copies
// before deciding to send it.
void TerminalRenderer::draw_unit(int row, int column, std::string& out, Rendition& rendition,
                                 int& cursor_column) const {
  const Shown& s = wanted_[index(row, column)];
  const Rendition text{s.attributes.foreground, s.attributes.reverse};
  switch (s.kind) {
    case Shown::BLANK:
      change_rendition(out, rendition, text, text.reverse);
      out.push_back(' ');
      break;
    case Shown::SINGLE:
      change_rendition(out, rendition, text, true);
      out += glyphs_.single(s.first);
      break;
    case Shown::DOUBLE:
      change_rendition(out, rendition, text, true);
      out += glyphs_.double_byte(s.first, s.second).text;
      break;
    case Shown::BRAILLE:
      change_rendition(out, rendition,
                       {static_cast<std::uint8_t>(palette_foreground(s.second)), false}, true);
      append_braille(out, s.first);
      break;
    case Shown::DOUBLE_TAIL:
      break;
  }
  // After a single at column 80 of 80 the count is 81 and becomes 0, which makes the next move an
  // absolute one.
  cursor_column += unit_width(row, column);
  // Without wrapping, the cursor stays on the last column.
  if (cursor_column > columns_) cursor_column = 0;
}

// Within a known row the shortest way wins. From column 10 to 13 over "abc", "\x1b[13G" takes five
// bytes, "\x1b[3C" four and the text three, so the text is written again.
void TerminalRenderer::move_to(int row, int column, std::string& out) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  if (cursor_row_ == row && cursor_column_ != 0) {
    std::string move = cursor_to_column(column);
    if (cursor_column_ < column) {
      const std::string forward = cursor_forward(column - cursor_column_);
      if (forward.size() < move.size()) move = forward;
      if (column - cursor_column_ <= MAX_REWRITTEN_GAP) {
        // The cells in between are unchanged: writing them again may be shorter.
        std::string gap;
        Rendition rendition = rendition_;
        int c = cursor_column_;
        while (c != 0 && c < column) draw_unit(row, c, gap, rendition, c);
        // A double-byte character can carry `c` past the target; the gap is then dropped together
        // with the copied rendition. At equal length the text is preferred.
        if (c == column && gap.size() <= move.size()) {
          out += gap;
          rendition_ = rendition;
          cursor_column_ = column;
          return;
        }
      }
    }
    out += move;
  } else {
    out += cursor_position(row, column);
    cursor_row_ = row;
  }
  cursor_column_ = column;
}

// Counts only the characters' own bytes, without cursor moves or attributes.
void TerminalRenderer::count_change(int row, int column) {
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
      // Each braille character, U+2800 to U+28FF, is three bytes in UTF-8.
      changes_.bytes += 3;
      break;
    default:
      changes_.bytes += 1;
  }
}

void TerminalRenderer::write_unit(int row, int column, std::string& out) {
  move_to(row, column, out);
  draw_unit(row, column, out, rendition_, cursor_column_);
  // Recorded once the bytes are out, both halves of a double-byte character together.
  const std::size_t i = index(row, column);
  shown_[i] = wanted_[i];
  if (unit_width(row, column) == 2) shown_[i + 1] = wanted_[i + 1];
}

void TerminalRenderer::frame(const ScreenModel& screen, const GraphicsPlane& plane, bool final,
                             std::string& out) {
  changes_ = {};
  const bool plane_changed = !braille_valid_ || plane.generation() != plane_generation_;
  // A final frame goes on even with nothing new, since it may still have to place a hidden cursor.
  if (!clear_first_ && !final && !plane_changed && screen.generation() == screen_generation_) {
    return;
  }
  screen_generation_ = screen.generation();
  if (clear_first_) {
    out += REPAINT;
    // Sets the model to what REPAINT leaves, so only cells that are not plain blanks are sent
    // after it.
    rendition_ = {};
    shown_.fill(Shown{});
    cursor_row_ = 1;
    cursor_column_ = 1;
    clear_first_ = false;
  }
  compose(screen, plane);
  for (int row = 1; row <= rows_; ++row) {
    for (int column = 1; column <= columns_; column += unit_width(row, column)) {
      if (!unit_changed(row, column)) continue;
      count_change(row, column);
      write_unit(row, column, out);
    }
  }
  // Kept for restore_sequence(), and held within the terminal because the program's cursor may lie
  // outside a smaller one.
  home_row_ = std::clamp(screen.cursor_row(), 1, rows_);
  home_column_ = std::clamp(screen.cursor_column(), 1, columns_);
  const bool visible = screen.cursor_visible();
  // A hidden cursor stays after the last cell written, which saves a move.
  if (visible || final) move_to(home_row_, home_column_, out);
  // While cursor_visible_ is empty it differs from both values, so the first frame sets the cursor
  // either way.
  if (cursor_visible_ != visible) {
    out += visible ? "\x1b[?25h" : "\x1b[?25l";
    cursor_visible_ = visible;
  }
}

std::string TerminalRenderer::restore_sequence() const {
  // Uses an absolute position, so it does not depend on where the last frame left the cursor.
  return "\x1b[0m" + cursor_position(home_row_, home_column_) + "\x1b[?25h\x1b[?7h";
}

}  // namespace platform

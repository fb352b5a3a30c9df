/*
 * Applies the program's console bytes, one at a time, to a grid of cells and reads the grid back
 * as UTF-8. A small state machine tells text from escape sequences and, like a half-read
 * double-byte character, survives between feeds, so the splitting of the stream does not matter.
 * Text goes through the two put functions, which wrap, scroll and repair cut characters before
 * storing; finished sequences go to escape. Both halves of a double-byte character are kept
 * consistent, which reading a range relies on.
 */
#include "platform/screen_model.h"

#include <algorithm>
#include <charconv>
#include <vector>

#include "platform/cp932.h"

namespace platform {
namespace {

// The numbers of a CSI parameter string; empty fields give 0.
std::vector<int> split_parameters(std::string_view text) {
  // Even an empty string yields one 0, so a bare ESC [m acts as a reset. A number too large for
  // int leaves value at 0, while 12345 is cut to 9999.
  std::vector<int> values;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    if (end == std::string_view::npos) end = text.size();
    int value = 0;
    std::from_chars(text.data() + start, text.data() + end, value);
    values.push_back(std::clamp(value, 0, 9999));
    // After the last field this steps past size() and ends the loop; a trailing semicolon still
    // gives one more empty field, so "5;" becomes 5, 0.
    start = end + 1;
  }
  return values;
}

}  // namespace

ScreenModel::ScreenModel() = default;

Cell& ScreenModel::at(int row, int column) {
  // Rows and columns are 1-based here and 0-based in the array. The checked access throws for
  // column 81, so writers must wrap first.
  return cells_.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

const Cell& ScreenModel::cell(int row, int column) const {
  return cells_.at(static_cast<std::size_t>(row - 1)).at(static_cast<std::size_t>(column - 1));
}

void ScreenModel::feed(std::string_view bytes) {
  for (char ch : bytes) {
    const auto b = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::ESCAPE:
        if (b == '[') {
          state_ = State::CSI;
          parameters_.clear();
        } else {
          // Any other byte after ESC is swallowed with it and does not reach the grid.
          state_ = State::TEXT;
        }
        continue;
      case State::CSI:
        if (b >= 0x40 && b <= 0x7E) {
          state_ = State::TEXT;
          escape(static_cast<char>(b));
        } else if (parameters_.size() < 32) {
          parameters_.push_back(static_cast<char>(b));
        }
        continue;
      case State::TEXT:
        break;
    }
    // Must come before the switch: a second byte can have the value of an ASCII letter or of
    // another lead byte.
    if (pending_lead_ >= 0) {
      const auto lead = static_cast<std::uint8_t>(pending_lead_);
      pending_lead_ = -1;
      put_double(lead, b);
      continue;
    }
    switch (b) {
      case 0x1B:
        state_ = State::ESCAPE;
        break;
      case '\b':
        // After a write in column 80 the cursor stands at 81; the min makes a backspace from there
        // land on 79.
        column_ = std::max(1, std::min(column_, SCREEN_COLUMNS) - 1);
        ++generation_;
        break;
      case '\r':
        column_ = 1;
        ++generation_;
        break;
      case '\n':
        line_feed();
        break;
      case 0x07:
        ++bells_;
        break;
      default:
        if (b < 0x20 || b == 0x7F) break;
        if (is_lead_byte(b)) {
          pending_lead_ = b;
        } else {
          put_single(b);
        }
    }
  }
}

void ScreenModel::line_feed() {
  // The column is left alone; only a carriage return or a wrap brings it back to 1.
  if (row_ < SCREEN_ROWS) {
    ++row_;
  } else {
    std::rotate(cells_.begin(), cells_.begin() + 1, cells_.end());
    cells_.back().fill(Cell{});
  }
  ++generation_;
}

// Frees the cell for new text: a double-byte character loses its other half.
void ScreenModel::release(int row, int column) {
  // Must run before the new cell is stored, since it judges by the old kind; run afterwards on a
  // new LEAD, it would blank that character's own second half.
  Cell& c = at(row, column);
  if (c.kind == Cell::LEAD && column < SCREEN_COLUMNS) blank_cell(row, column + 1);
  if (c.kind == Cell::TRAIL && column > 1) blank_cell(row, column - 1);
}

void ScreenModel::blank_cell(int row, int column) {
  Cell& c = at(row, column);
  // Keeps the colour and reverse setting, so a half blanked inside a reversed bar stays reversed.
  c = Cell{.attributes = c.attributes};
}

void ScreenModel::put_single(std::uint8_t byte) {
  // The wrap waits for the next character: filling column 80 of row 25 does not scroll until more
  // text comes.
  if (column_ > SCREEN_COLUMNS) {
    column_ = 1;
    line_feed();
  }
  release(row_, column_);
  at(row_, column_) = Cell{Cell::SINGLE, byte, 0, attributes_};
  ++column_;
  ++generation_;
}

void ScreenModel::put_double(std::uint8_t lead, std::uint8_t trail) {
  if (column_ >= SCREEN_COLUMNS) {  // no room for both halves on this row
    column_ = 1;
    line_feed();
  }
  release(row_, column_);
  // The right cell may hold the first half of another character, whose second half at column_ + 2
  // must then be blanked.
  release(row_, column_ + 1);
  at(row_, column_) = Cell{Cell::LEAD, lead, trail, attributes_};
  // The second cell repeats both bytes so that text() can rebuild the character from it alone.
  at(row_, column_ + 1) = Cell{Cell::TRAIL, lead, trail, attributes_};
  column_ += 2;
  ++generation_;
}

void ScreenModel::clear() {
  // Cells return to the default attributes, but attributes_ stays in force for text written next.
  for (auto& row : cells_) row.fill(Cell{});
  row_ = 1;
  column_ = 1;
  ever_cleared_ = true;
  ++generation_;
}

void ScreenModel::select_graphic_rendition() {
  // Applied from left to right, so "0;7" ends reversed and "7;0" ends plain. The generation stays
  // put because no cell changes yet.
  for (int value : split_parameters(parameters_)) {
    if (value == 0) {
      attributes_ = Attributes{};
    } else if (value == 7) {
      attributes_.reverse = true;
    } else if (value >= 30 && value <= 37) {
      attributes_.foreground = static_cast<std::uint8_t>(value);
    }
  }
}

void ScreenModel::escape(char final_byte) {
  const std::vector<int> p = split_parameters(parameters_);
  switch (final_byte) {
    case 'H':
    case 'f':
      // Clamping turns a missing or zero coordinate into 1 and holds large ones at the screen's
      // edge: 99;999 becomes 25;80.
      row_ = std::clamp(p.empty() ? 1 : p[0], 1, SCREEN_ROWS);
      column_ = std::clamp(p.size() < 2 ? 1 : p[1], 1, SCREEN_COLUMNS);
      ++generation_;
      break;
    case 'J':
      if (!p.empty() && p[0] == 2) clear();
      break;
    case 'm':
      select_graphic_rendition();
      break;
    case 'v':
      // Compares the raw text, since split_parameters would make an empty parameter look like 0.
      if (parameters_ == "0" || parameters_ == "1") {
        cursor_visible_ = parameters_ == "0";
        ++generation_;
      }
      break;
    default:
      break;
  }
}

std::string ScreenModel::text(int row, int first, int last) const {
  std::string bytes;
  for (int column = std::max(1, first); column <= std::min(last, SCREEN_COLUMNS); ++column) {
    const Cell& c = cell(row, column);
    if (c.kind == Cell::SINGLE) {
      bytes.push_back(static_cast<char>(c.byte));
    } else if (c.kind == Cell::LEAD || column == first) {
      // A character cut by the range still shows whole.
      bytes.push_back(static_cast<char>(c.byte));
      bytes.push_back(static_cast<char>(c.trail));
    }
  }
  return cp932_to_utf8(bytes);
}

}  // namespace platform

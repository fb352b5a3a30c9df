// The text screen as the console shows it: the program's byte stream applied
// to a grid of cells. The terminal display, the screen image, the printer and
// the test double all read the screen from here, so it sits at the platform's
// top, shared by every room, rather than in the terminal's room.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

inline constexpr int SCREEN_ROWS = 25;
inline constexpr int SCREEN_COLUMNS = 80;

struct Attributes {
  std::uint8_t foreground = 0;  // 0 normal, else the SGR colour 30 to 37
  bool reverse = false;
  bool operator==(const Attributes&) const = default;
};

struct Cell {
  enum Kind : std::uint8_t { SINGLE, LEAD, TRAIL };
  Kind kind = SINGLE;
  std::uint8_t byte = ' ';  // the character, or the lead byte of a double-byte one
  std::uint8_t trail = 0;   // the second byte of a double-byte character (LEAD cells)
  Attributes attributes;
  bool operator==(const Cell&) const = default;
};

class ScreenModel {
 public:
  ScreenModel();

  void feed(std::string_view bytes);

  // 1-based; rows 1 to SCREEN_ROWS, columns 1 to SCREEN_COLUMNS.
  const Cell& cell(int row, int column) const;
  // What columns first to last of a row show, converted to UTF-8.
  std::string text(int row, int first, int last) const;
  std::string row_text(int row) const { return text(row, 1, SCREEN_COLUMNS); }

  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  const Attributes& attributes() const { return attributes_; }
  // How often BEL was written; whether ESC [2J has been seen at all.
  int bells() const { return bells_; }
  bool ever_cleared() const { return ever_cleared_; }
  // Grows with every change of a cell, the cursor or its visibility.
  std::uint64_t generation() const { return generation_; }

 private:
  void put_single(std::uint8_t byte);
  void put_double(std::uint8_t lead, std::uint8_t trail);
  void blank_cell(int row, int column);
  void release(int row, int column);
  void line_feed();
  void escape(char final_byte);
  void select_graphic_rendition();
  void clear();
  Cell& at(int row, int column);

  std::array<std::array<Cell, SCREEN_COLUMNS>, SCREEN_ROWS> cells_{};
  int row_ = 1;
  int column_ = 1;
  bool cursor_visible_ = true;
  Attributes attributes_;
  int bells_ = 0;
  bool ever_cleared_ = false;
  std::uint64_t generation_ = 0;

  // Parser state between feed() calls.
  enum class State { TEXT, ESCAPE, CSI } state_ = State::TEXT;
  std::string parameters_;
  int pending_lead_ = -1;
};

}  // namespace platform

/*
 * Builds CSI cursor sequences; for a move along a row it spells out the candidates and keeps the
 * one with the fewest bytes.
 */
#include "platform/terminal/cursor_moves.h"

#include <utility>

namespace platform {
namespace {

std::string cursor_to_column(int column) {
  return "\x1b[" + std::to_string(column) + "G";
}

// A relative move by n (1 or more) with the final byte of its direction.
std::string cursor_by(int n, char direction) {
  // A missing count means 1, which saves a byte: ESC [ C for one column, ESC [ 2 C for two.
  return n == 1 ? std::string("\x1b[") + direction : "\x1b[" + std::to_string(n) + direction;
}

std::string cursor_forward(int columns) {
  return cursor_by(columns, 'C');
}

}  // namespace

std::string cursor_position(int row, int column) {
  if (column == 1) return row == 1 ? "\x1b[H" : "\x1b[" + std::to_string(row) + "H";
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string horizontal_move(int from, int to) {
  if (from == to) return "";
  // The absolute move comes first because it holds even when the starting column is unknown; a
  // later candidate must be strictly shorter to replace it.
  std::string best = cursor_to_column(to);
  const auto consider = [&best](std::string s) {
    if (s.size() < best.size()) best = std::move(s);
  };
  if (to == 1) consider("\r");
  if (to > 1) consider(cursor_forward(to - 1).insert(0, 1, '\r'));
  if (from != 0 && to > from) consider(cursor_forward(to - from));
  if (from != 0 && to < from) {
    consider(cursor_by(from - to, 'D'));
    // Four backspaces would only tie with the 4 bytes of ESC [ 4 D, so longer runs cannot win.
    if (from - to <= 3) consider(std::string(static_cast<std::size_t>(from - to), '\b'));
  }
  return best;
}

std::string vertical_move(int from, int to) {
  if (from == to) return "";
  return to > from ? cursor_by(to - from, 'B') : cursor_by(from - to, 'A');
}

}  // namespace platform

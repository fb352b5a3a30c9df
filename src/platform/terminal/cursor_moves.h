// The cursor moves of the frames: absolute, and the shortest along a row or
// up and down a column.
#pragma once

#include <string>

namespace platform {

// To a 1-based cell.
std::string cursor_position(int row, int column);
// The shortest way along a row from column `from` (0 where unknown) to `to`.
std::string horizontal_move(int from, int to);
// Up or down from row `from` to `to`, the column kept.
std::string vertical_move(int from, int to);

}  // namespace platform

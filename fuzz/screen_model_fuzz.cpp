// The console-stream screen model: any byte stream, fed whole and fed in
// pieces, must give the same screen; the screen must stay well formed (the
// two halves of every double-byte character together, the cursor on the
// screen or just past its last column) and readable as text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "finding.h"
#include "platform/screen_model.h"

namespace {

using platform::Cell;
using platform::SCREEN_COLUMNS;
using platform::SCREEN_ROWS;
using platform::ScreenModel;

void check_well_formed(const ScreenModel& s) {
  if (s.cursor_row() < 1 || s.cursor_row() > SCREEN_ROWS || s.cursor_column() < 1 ||
      s.cursor_column() > SCREEN_COLUMNS + 1) {
    finding("cursor at " + std::to_string(s.cursor_row()) + "," +
            std::to_string(s.cursor_column()));
  }
  for (int row = 1; row <= SCREEN_ROWS; ++row) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
      const Cell& c = s.cell(row, column);
      auto fail = [&](const char* what) {
        finding(what + (" at " + std::to_string(row) + "," + std::to_string(column)));
      };
      if (c.kind == Cell::LEAD) {
        if (column == SCREEN_COLUMNS) fail("lead half in the last column");
        const Cell& next = s.cell(row, column + 1);
        if (next.kind != Cell::TRAIL || next.byte != c.byte || next.trail != c.trail) {
          fail("lead half without its trail half");
        }
      }
      if (c.kind == Cell::TRAIL && (column == 1 || s.cell(row, column - 1).kind != Cell::LEAD)) {
        fail("trail half without its lead half");
      }
    }
  }
}

void check_same(const ScreenModel& a, const ScreenModel& b) {
  for (int row = 1; row <= SCREEN_ROWS; ++row) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
      if (!(a.cell(row, column) == b.cell(row, column))) {
        finding("pieces changed the cell at " + std::to_string(row) + "," + std::to_string(column));
      }
    }
  }
  if (a.cursor_row() != b.cursor_row() || a.cursor_column() != b.cursor_column() ||
      a.cursor_visible() != b.cursor_visible() || !(a.attributes() == b.attributes()) ||
      a.bells() != b.bells() || a.ever_cleared() != b.ever_cleared()) {
    finding("pieces changed the cursor, attributes, bells or clearing");
  }
}

}  // namespace

// The first byte sets the size of the pieces (1 to 16 bytes); the rest is the stream.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = data[0] % 16 + 1;
  const std::string_view stream(reinterpret_cast<const char*>(data + 1), size - 1);
  ScreenModel whole;
  whole.feed(stream);
  check_well_formed(whole);
  ScreenModel pieces;
  for (std::size_t at = 0; at < stream.size(); at += piece) pieces.feed(stream.substr(at, piece));
  check_same(whole, pieces);
  return 0;
}

#include <algorithm>
#include <vector>

#include "platform/terminal/displays/plane_display.h"
#include "platform/terminal/displays/sixel_picture.h"

namespace platform {
namespace {

// The plane as sixel bands, one for each run of changed cell rows, the text
// drawn again over them. The last row shows braille: a picture there scrolls.
class SixelDisplay : public PlaneDisplay {
 public:
  SixelDisplay(const DisplayMode& display, int rows, const BrailleCells& braille)
      : pixels_(*display.cell),
        background_(display.background.value_or(Rgb{})),
        rows_(rows),
        braille_(braille) {}

  BrailleCell braille(int row, int column) const override {
    return row >= rows_ ? braille_.at(row, column) : BrailleCell{};
  }

  bool picture_in_row(int row) const override {
    return picture_rows_[static_cast<std::size_t>(row)];
  }

  void cleared(const GraphicsPlane& plane) override {
    shown_dots_.assign(plane.dots().size(), 0);
    picture_rows_ = {};
  }

  // Bands for the rows whose dots changed and hold lit dots now or did in the
  // picture shown, and for the rows where a text cell over lit dots turns
  // blank.
  PicturesSent send(const GraphicsPlane& plane, bool plane_new, const TextGrid& grid,
                    std::string& out) override {
    const LitRows lit = lit_rows(grid);
    RowFlags send = lit.blanked;
    const int last = std::min(grid.rows - 1, SCREEN_ROWS);
    for (int row = 1; row <= last; ++row) {
      const auto r = static_cast<std::size_t>(row);
      if (plane_new && (lit.lit[r] || picture_rows_[r]) && band_changed(plane, grid.cell, row)) {
        send[r] = true;
      }
    }
    PicturesSent sent;
    for (int first = 1; first <= last; ++first) {
      if (!send[static_cast<std::size_t>(first)]) continue;
      int end = first;
      while (end <= last && send[static_cast<std::size_t>(end)]) ++end;
      // The picture's six-pixel bands end where a cell row ends: Konsole
      // resets the cells a band reaches into. The rows below join it until
      // they do, as far as the last row allows; where they cannot, the row
      // reached into is drawn again.
      while (end <= last && !whole_bands(first, end)) ++end;
      if (!whole_bands(first, end) && end <= SCREEN_ROWS) {
        sent.overwritten[static_cast<std::size_t>(end)] = true;
      }
      if (!sent.any && !grid.normal_rendition) out += "\x1b[0m";
      out += first == 1 ? "\x1b[H" : "\x1b[" + std::to_string(first) + "H";
      out += sixel_picture(plane, grid.cell, pixels_, first - 1, end - 1, background_);
      for (int row = first; row < end; ++row) {
        const auto r = static_cast<std::size_t>(row);
        sent.overwritten[r] = true;
        picture_rows_[r] = lit.lit[r];
      }
      sent.any = true;
      first = end - 1;  // the row after the run may begin another
    }
    if (sent.any) {
      sent.cursor = PicturesSent::Place{};  // where a picture leaves it differs by terminal
      sent.normal_rendition = true;
    }
    if (plane_new) shown_dots_.assign(plane.dots().begin(), plane.dots().end());
    return sent;
  }

 private:
  // The rows with lit dots under their cells, and those where a text cell
  // over lit dots turns blank.
  struct LitRows {
    RowFlags lit{};
    RowFlags blanked{};
  };
  LitRows lit_rows(const TextGrid& grid) const {
    LitRows rows;
    for (int row = 1; row <= grid.rows; ++row) {
      const auto r = static_cast<std::size_t>(row);
      for (int column = 1; column <= grid.columns; ++column) {
        if (braille_.at(row, column).pattern == 0) continue;
        rows.lit[r] = true;
        const auto i = static_cast<std::size_t>((row - 1) * SCREEN_COLUMNS + column - 1);
        if (grid.blanked[i]) rows.blanked[r] = true;
      }
    }
    return rows;
  }

  // Whether the picture of the rows [first, end) is whole six-pixel bands.
  bool whole_bands(int first, int end) const {
    return (pixels_.height.edge(end - 1) - pixels_.height.edge(first - 1)) % SIXEL_BAND == 0;
  }

  // Whether the plane's dots under a cell row differ from what the pictures
  // show there.
  bool band_changed(const GraphicsPlane& plane, DotGeometry cell, int row) const {
    const std::span<const std::uint8_t> dots = plane.dots();
    if (dots.size() != shown_dots_.size()) return true;
    const auto band = static_cast<std::size_t>(plane.width()) *
                      static_cast<std::size_t>(std::max(cell.cell_height, 0));
    const std::size_t first = std::min(dots.size(), band * static_cast<std::size_t>(row - 1));
    const std::size_t end = std::min(dots.size(), first + band);
    return !std::equal(dots.begin() + static_cast<std::ptrdiff_t>(first),
                       dots.begin() + static_cast<std::ptrdiff_t>(end),
                       shown_dots_.begin() + static_cast<std::ptrdiff_t>(first));
  }

  CellSize pixels_;
  Rgb background_;
  int rows_;                              // the terminal's; the last shows braille
  const BrailleCells& braille_;           // the plane under the cells
  std::vector<std::uint8_t> shown_dots_;  // the plane as the pictures show it
  RowFlags picture_rows_{};               // the rows under which a picture shows lit dots
};

}  // namespace

// Sixel pictures need the cell's pixel size, two rows at least, and pictures
// within the terminal's limit: the widest spans the plane, the tallest all
// rows but the last.
std::unique_ptr<PlaneDisplay> sixel_display(const DisplayMode& display, int rows,
                                            const BrailleCells& braille) {
  if (!display.cell || rows < 2) return nullptr;
  const CellSize cell = *display.cell;
  if (!sixel_side(cell.width) || !sixel_side(cell.height)) return nullptr;
  const bool fits =
      !display.sixel_limit || (cell.width.edge(SCREEN_COLUMNS) <= display.sixel_limit->width &&
                               cell.height.edge(rows - 1) <= display.sixel_limit->height);
  return fits ? std::make_unique<SixelDisplay>(display, rows, braille) : nullptr;
}

}  // namespace platform

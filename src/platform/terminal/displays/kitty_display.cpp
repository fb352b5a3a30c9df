#include <algorithm>
#include <optional>
#include <vector>

#include "platform/terminal/displays/kitty_picture.h"
#include "platform/terminal/displays/plane_display.h"
#include "platform/terminal/displays/plane_reduction.h"

namespace platform {
namespace {

// The program's own kitty image ("tov"), replaced by every new picture.
constexpr int KITTY_IMAGE_ID = 0x746f76;

// The plane as one kitty image under the text, from the top-left cell. On a
// painted screen the image lies over the cell backgrounds, a reversed cell's
// too, and so leaves out the dots under reversed cells, which cover the plane
// as on the screen.
class KittyDisplay : public PlaneDisplay {
 public:
  KittyDisplay(const DisplayMode& display, KittyPictures& pictures)
      : painted_(display.painted), pictures_(pictures) {
    if (display.cell && display.cell->width.usable() && display.cell->height.usable()) {
      pixels_ = display.cell;
    }
  }

  BrailleCell braille(int /*row*/, int /*column*/) const override { return {}; }

  void cleared(const GraphicsPlane& plane) override { shown_dots_.assign(plane.dots().size(), 0); }

  // A new image down to the last lit cell row when the plane differs from the
  // image shown; an unlit plane deletes the image instead.
  PicturesSent send(const GraphicsPlane& whole, bool plane_new, const TextGrid& grid,
                    std::string& out) override {
    const bool covers_changed = painted_ && grid.reversed != covered_;
    if (!plane_new && !covers_changed) return {};
    covered_ = grid.reversed;
    const GraphicsPlane& plane = painted_ ? uncovered(whole, grid) : whole;
    const std::span<const std::uint8_t> dots = plane.dots();
    if (std::equal(dots.begin(), dots.end(), shown_dots_.begin(), shown_dots_.end())) return {};
    PicturesSent sent;
    sent.any = true;
    // The picture ends with the last cell row that holds lit dots.
    const int dot_rows = lit_dot_rows(plane, grid.cell.cell_height);
    if (dot_rows == 0) {
      out += kitty_delete(KITTY_IMAGE_ID);
    } else {
      const int picture_rows = dot_rows / grid.cell.cell_height;
      // On cells smaller than the plane's the picture comes at their size,
      // so that the terminal need not scale it down.
      const CellSize pixels =
          pixels_.value_or(PixelSize{grid.cell.cell_width, grid.cell.cell_height});
      const CellSize shown = reduced_cell(grid.cell, pixels);
      KittyPlacement placement{.id = KITTY_IMAGE_ID,
                               .columns = grid.columns,
                               .rows = std::min(grid.rows, picture_rows),
                               .source = std::nullopt,
                               .over_backgrounds = painted_};
      if (grid.rows < picture_rows || grid.columns < SCREEN_COLUMNS) {
        placement.source = KittyPlacement::Rectangle{
            0, 0, shown.width.edge(std::min(grid.columns, SCREEN_COLUMNS)),
            shown.height.edge(std::min(grid.rows, picture_rows))};
      }
      out += "\x1b[H";
      sent.cursor = PicturesSent::Place{1, 1};
      append_kitty_picture(out, pictures_.png(plane, grid.cell, pixels, picture_rows), placement);
    }
    shown_dots_.assign(dots.begin(), dots.end());
    return sent;
  }

  std::string restore() const override { return kitty_delete(KITTY_IMAGE_ID); }

 private:
  // The plane without the dots under the reversed cells.
  const GraphicsPlane& uncovered(const GraphicsPlane& plane, const TextGrid& grid) {
    uncovered_ = plane;
    const DotGeometry cell = grid.cell;
    for (int row = 1; row <= SCREEN_ROWS; ++row) {
      for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
        const auto i = static_cast<std::size_t>((row - 1) * SCREEN_COLUMNS + column - 1);
        if (!grid.reversed[i]) continue;
        for (int y = (row - 1) * cell.cell_height; y < row * cell.cell_height; ++y) {
          for (int x = (column - 1) * cell.cell_width; x < column * cell.cell_width; ++x) {
            uncovered_.set(x, y, 0);
          }
        }
      }
    }
    return uncovered_;
  }

  bool painted_;
  std::optional<CellSize> pixels_;        // of a terminal cell, where it told them
  std::vector<std::uint8_t> shown_dots_;  // the plane as the image shows it
  std::array<bool, SCREEN_ROWS * SCREEN_COLUMNS> covered_{};
  GraphicsPlane uncovered_;
  KittyPictures& pictures_;
};

}  // namespace

// A terminal of one row shows braille, as the sixel display does there.
std::unique_ptr<PlaneDisplay> kitty_display(const DisplayMode& display, int rows,
                                            KittyPictures& pictures) {
  if (rows < 2) return nullptr;
  return std::make_unique<KittyDisplay>(display, pictures);
}

}  // namespace platform

#include <algorithm>
#include <vector>

#include "platform/terminal/displays/kitty_picture.h"
#include "platform/terminal/displays/plane_display.h"

namespace platform {
namespace {

// The program's own kitty image ("tov"), replaced by every new picture.
constexpr int KITTY_IMAGE_ID = 0x746f76;

// The plane as one kitty image under the text, from the top-left cell.
class KittyDisplay : public PlaneDisplay {
 public:
  bool braille_in_row(int /*row*/, int /*rows*/) const override { return false; }

  void cleared(const GraphicsPlane& plane) override { shown_dots_.assign(plane.dots().size(), 0); }

  // A new image down to the last lit cell row when the plane differs from the
  // image shown; an unlit plane deletes the image instead.
  PicturesSent send(const GraphicsPlane& plane, bool plane_new, const TextGrid& grid,
                    std::string& out) override {
    const std::span<const std::uint8_t> dots = plane.dots();
    if (!plane_new ||
        std::equal(dots.begin(), dots.end(), shown_dots_.begin(), shown_dots_.end())) {
      return {};
    }
    PicturesSent sent;
    sent.any = true;
    // The picture ends with the last cell row that holds lit dots.
    const int dot_rows = lit_dot_rows(plane, grid.cell.cell_height);
    if (dot_rows == 0) {
      out += kitty_delete(KITTY_IMAGE_ID);
    } else {
      const int picture_rows = dot_rows / grid.cell.cell_height;
      KittyPlacement placement{.id = KITTY_IMAGE_ID,
                               .columns = grid.columns,
                               .rows = std::min(grid.rows, picture_rows),
                               .source = std::nullopt};
      if (grid.rows < picture_rows || grid.columns < SCREEN_COLUMNS) {
        placement.source = KittyPlacement::Rectangle{
            0, 0, std::min(plane.width(), grid.columns * grid.cell.cell_width),
            std::min(dot_rows, grid.rows * grid.cell.cell_height)};
      }
      out += "\x1b[H";
      sent.cursor = PicturesSent::Place{1, 1};
      append_kitty_picture(out, plane_png(plane, dot_rows), placement);
    }
    shown_dots_.assign(dots.begin(), dots.end());
    return sent;
  }

  std::string restore() const override { return kitty_delete(KITTY_IMAGE_ID); }

 private:
  std::vector<std::uint8_t> shown_dots_;  // the plane as the image shows it
};

}  // namespace

std::unique_ptr<PlaneDisplay> kitty_display(const PictureDisplay& /*display*/, int /*rows*/) {
  return std::make_unique<KittyDisplay>();
}

}  // namespace platform

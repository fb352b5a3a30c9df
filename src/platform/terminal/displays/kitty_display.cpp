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

  // A new image when the plane differs from the image shown; an unlit plane
  // deletes the image instead.
  PicturesSent send(const GraphicsPlane& plane, bool plane_new, const TextGrid& grid,
                    std::string& out) override {
    const std::span<const std::uint8_t> dots = plane.dots();
    if (!plane_new ||
        std::equal(dots.begin(), dots.end(), shown_dots_.begin(), shown_dots_.end())) {
      return {};
    }
    PicturesSent sent;
    sent.any = true;
    if (std::all_of(dots.begin(), dots.end(), [](std::uint8_t d) { return d == 0; })) {
      out += kitty_delete(KITTY_IMAGE_ID);
    } else {
      KittyPlacement placement{
          .id = KITTY_IMAGE_ID, .columns = grid.columns, .rows = grid.rows, .source = std::nullopt};
      if (grid.rows < SCREEN_ROWS || grid.columns < SCREEN_COLUMNS) {
        placement.source = KittyPlacement::Rectangle{
            0, 0, std::min(plane.width(), grid.columns * grid.cell.cell_width),
            std::min(plane.height(), grid.rows * grid.cell.cell_height)};
      }
      out += "\x1b[H";
      sent.cursor = PicturesSent::Place{1, 1};
      append_kitty_picture(out, plane_png(plane), placement);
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

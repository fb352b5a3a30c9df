#include "platform/terminal/displays/plane_display.h"

namespace platform {

std::unique_ptr<PlaneDisplay> choose_display(const DisplayMode& display, int rows,
                                             KittyPictures& kitty_pictures) {
  std::unique_ptr<PlaneDisplay> chosen;
  switch (display.kind) {
    case PictureKind::KITTY:
      chosen = kitty_display(display, rows, kitty_pictures);
      break;
    case PictureKind::SIXEL:
      chosen = sixel_display(display, rows);
      break;
    case PictureKind::BRAILLE:
      break;
  }
  return chosen ? std::move(chosen) : braille_display();
}

}  // namespace platform

/*
 * Swaps the active display for one built over the braille and kitty pictures held here.
 */
#include "platform/terminal/displays/plane_display.h"

namespace platform {

void ChosenDisplay::choose(const DisplayMode& display, int rows) {
  display_.reset();
  switch (display.kind) {
    case PictureKind::KITTY:
      display_ = kitty_display(display, rows, kitty_pictures_);
      break;
    case PictureKind::SIXEL:
      display_ = sixel_display(display, rows, braille_);
      break;
    case PictureKind::BRAILLE:
      break;
  }
  // Null here for BRAILLE, and whenever a factory declined the terminal.
  if (!display_) display_ = braille_display(braille_);
}

}  // namespace platform

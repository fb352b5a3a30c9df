// How the graphics plane is shown with the text: a display of its own for
// each way (braille, kitty pictures, sixel pictures), which the renderer asks
// where blank cells show braille and lets send its pictures each frame. What
// a display needs of the text grid it is given; what its pictures did to the
// terminal it tells back.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/graphics_plane.h"
#include "platform/screen_model.h"
#include "platform/terminal/displays/display_mode.h"

namespace platform {

// Rows, 1-based, of the text grid.
using RowFlags = std::array<bool, SCREEN_ROWS + 1>;

// The text grid of a frame as a display is given it.
struct TextGrid {
  int rows = SCREEN_ROWS;
  int columns = SCREEN_COLUMNS;
  DotGeometry cell{0, 0};  // the plane's dots under a text cell
  RowFlags lit{};          // rows with lit dots under their cells
  RowFlags blanked{};      // rows where a text cell over lit dots turns blank
  // Cells in reverse video, row by row from the top left.
  std::array<bool, SCREEN_ROWS * SCREEN_COLUMNS> reversed{};
  bool normal_rendition = true;  // the terminal's, before the pictures
};

// What a frame's pictures did to the terminal.
struct PicturesSent {
  bool any = false;
  // Rows whose cells the pictures overwrote: their text is drawn again.
  RowFlags overwritten{};
  // Where the pictures left the cursor (0 where unknown), when they moved it.
  struct Place {
    int row = 0;
    int column = 0;
  };
  std::optional<Place> cursor;
  bool normal_rendition = false;  // the pictures left the normal rendition
};

class PlaneDisplay {
 public:
  virtual ~PlaneDisplay() = default;
  // Whether a blank cell of this row shows the dots under it as braille.
  virtual bool braille_in_row(int row, int rows) const = 0;
  // Whether a space written at a blank cell of this row would erase a picture.
  virtual bool picture_in_row(int /*row*/) const { return false; }
  // The terminal was cleared, and its pictures with it.
  virtual void cleared(const GraphicsPlane& /*plane*/) {}
  // Sends the pictures that bring the terminal to this plane; `plane_new`
  // when it changed since the last frame.
  virtual PicturesSent send(const GraphicsPlane& /*plane*/, bool /*plane_new*/,
                            const TextGrid& /*grid*/, std::string& /*out*/) {
    return {};
  }
  // What takes the display's pictures away when the program ends.
  virtual std::string restore() const { return {}; }
};

class KittyPictures;

// The displays; a picture display is none where the terminal cannot show it.
// The kitty display keeps its pictures in `pictures`, which outlives it: a
// repaint or a resize chooses the display again and sends the picture made.
std::unique_ptr<PlaneDisplay> braille_display();
std::unique_ptr<PlaneDisplay> kitty_display(const DisplayMode& display, int rows,
                                            KittyPictures& pictures);
std::unique_ptr<PlaneDisplay> sixel_display(const DisplayMode& display, int rows);

// The display asked for, or braille where it cannot be shown on `rows` rows.
std::unique_ptr<PlaneDisplay> choose_display(const DisplayMode& display, int rows,
                                             KittyPictures& kitty_pictures);

}  // namespace platform

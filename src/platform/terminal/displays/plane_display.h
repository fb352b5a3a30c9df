// How the graphics plane is shown with the text: a display of its own for
// each way (braille, kitty pictures, sixel pictures), which the renderer asks
// what braille blank cells show and lets send its pictures each frame. What
// a display needs of the text grid it is given; what its pictures did to the
// terminal it tells back.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "platform/graphics/graphics_plane.h"
#include "platform/screen_model.h"
#include "platform/terminal/displays/braille.h"
#include "platform/terminal/displays/display_mode.h"
#include "platform/terminal/displays/kitty_picture.h"

namespace platform {

// Rows, 1-based, of the text grid.
using RowFlags = std::array<bool, SCREEN_ROWS + 1>;

// The text grid of a frame as a display is given it.
struct TextGrid {
  int rows = SCREEN_ROWS;
  int columns = SCREEN_COLUMNS;
  DotGeometry cell{0, 0};  // the plane's dots under a text cell
  // Cells row by row from the top left: in reverse video; and turning blank,
  // where the terminal shows something in them.
  std::array<bool, SCREEN_ROWS * SCREEN_COLUMNS> reversed{};
  std::array<bool, SCREEN_ROWS * SCREEN_COLUMNS> blanked{};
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
  // The braille a blank cell at 1-based row and column shows of the dots
  // under it: pattern 0 where it shows none.
  virtual BrailleCell braille(int row, int column) const = 0;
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

// The displays; a picture display is none where the terminal cannot show it
// on `rows` rows. The braille and the kitty picture they show they take from
// those given, which outlive them.
std::unique_ptr<PlaneDisplay> braille_display(const BrailleCells& braille);
std::unique_ptr<PlaneDisplay> kitty_display(const DisplayMode& display, int rows,
                                            KittyPictures& pictures);
std::unique_ptr<PlaneDisplay> sixel_display(const DisplayMode& display, int rows,
                                            const BrailleCells& braille);

// The display that shows the plane, chosen anew when the way or the
// terminal's rows change: the one asked for, or braille where it cannot be
// shown on those rows. What the displays show outlives each: the plane under
// the cells as braille, made anew only when the plane changes, and the kitty
// picture made, which a repaint or a resize sends again.
class ChosenDisplay {
 public:
  ChosenDisplay(const DisplayMode& display, int rows) { choose(display, rows); }
  // The displays hold on to this object's braille and pictures.
  ChosenDisplay(const ChosenDisplay&) = delete;
  ChosenDisplay& operator=(const ChosenDisplay&) = delete;

  void choose(const DisplayMode& display, int rows);
  // The plane's dots, or the size of the cells over them (`cell` dots),
  // changed since the last frame.
  void plane_changed(const GraphicsPlane& plane, DotGeometry cell) { braille_.make(plane, cell); }
  PlaneDisplay* operator->() const { return display_.get(); }

 private:
  BrailleCells braille_;
  KittyPictures kitty_pictures_;
  std::unique_ptr<PlaneDisplay> display_;
};

}  // namespace platform

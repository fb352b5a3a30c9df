// Frames for a UTF-8 terminal: the text screen over the graphics plane as the
// terminal should show it (text cells as UTF-8 in their SGR attributes, the
// plane under a blank cell as a braille character, or the plane as a picture:
// a kitty graphics image under the text, or sixel bands with the text over
// them), sent as the difference from the last frame, within the terminal's
// size and without wrapping.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/graphics/graphics_plane.h"
#include "platform/screen_model.h"
#include "platform/terminal/displays/display_mode.h"
#include "platform/terminal/displays/plane_display.h"
#include "platform/terminal/glyph_table.h"
#include "platform/terminal/rendition.h"

namespace platform {

class TerminalRenderer {
 public:
  explicit TerminalRenderer(GlyphTable& glyphs);

  // The size of a text cell on the graphics plane.
  void set_cell_geometry(DotGeometry cell);
  // The terminal's size; the next frame clears it and draws everything.
  void repaint(int rows, int columns);
  // How the plane is shown from now on; the next frame draws everything. A
  // sixel display without a cell size, or whose pictures would not fit the
  // terminal's sixel limit, shows braille.
  void set_display_mode(const DisplayMode& display);
  // The terminal's cursor may have been shown or hidden by others meanwhile:
  // the next frame sets it again.
  void forget_cursor() { cursor_visible_.reset(); }
  // Appends the bytes that bring the terminal from the last frame to this
  // screen. `final` places the cursor even while it is off. The plane is the
  // same from frame to frame (its generation tells what changed) until the
  // cell geometry is set again.
  void frame(const ScreenModel& screen, const GraphicsPlane& plane, bool final, std::string& out);
  // What leaves the terminal usable when the program ends on the last frame:
  // an image command a signal cut ended, the program's kitty image deleted,
  // normal attributes, the cursor shown where the program left it, wrapping
  // on, and the cursor at the start of a line below all the program shows,
  // erased from there on (painted blanks too).
  std::string restore_sequence() const;

  // What the last frame changed: cells, and the UTF-8 bytes of their contents.
  struct Changes {
    int cells = 0;
    std::size_t bytes = 0;
  };
  const Changes& last_changes() const { return changes_; }

 private:
  // One terminal cell as shown.
  struct Shown {
    // STALE: the terminal's cell may be smeared; it is written again.
    enum Kind : std::uint8_t { BLANK, SINGLE, DOUBLE, DOUBLE_TAIL, BRAILLE, STALE };
    Kind kind = BLANK;
    std::uint8_t first = 0;   // the byte, the lead byte, or the braille pattern
    std::uint8_t second = 0;  // the trail byte, or the palette colour
    Attributes attributes;    // of text and of a reversed blank
    bool operator==(const Shown&) const = default;
  };
  using Grid = std::array<Shown, SCREEN_ROWS * SCREEN_COLUMNS>;
  // What the terminal shows, its rendition and its cursor (0 where unknown).
  struct Terminal {
    Grid shown{};
    Rendition rendition;
    int row = 0;
    int column = 0;
  };

  static std::size_t index(int row, int column);
  void compose(const ScreenModel& screen);
  Shown blank_or_braille(int row, int column, Attributes attributes) const;
  void mark_smeared_neighbours();
  int unit_width(int row, int column) const;
  bool unit_changed(const Terminal& t, int row, int column) const;
  std::optional<Rendition> rendition_of(const Shown& s) const;
  Rendition text_rendition(const Attributes& attributes) const;
  void paint_cells(std::string& out);
  void draw_unit(int row, int column, std::string& out, Rendition& rendition) const;
  void write_unit(Terminal& t, int row, int column, std::string& out) const;
  void move_to(Terminal& t, int row, int column, std::string& out) const;
  void draw_changes(Terminal& t, const std::optional<Rendition>& only, std::string& out) const;
  void draw_by_rendition(Terminal& t, std::string& out) const;
  void count_changes();
  bool picture_covers_blank(int row, int column) const;
  TextGrid text_grid() const;
  std::string erase_under_pictures(const PicturesSent& sent) const;
  void take_pictures_sent(const PicturesSent& sent);
  int last_row_shown() const;

  GlyphTable& glyphs_;
  DotGeometry cell_{0, 0};
  int rows_ = SCREEN_ROWS;
  int columns_ = SCREEN_COLUMNS;
  bool clear_first_ = true;
  std::uint64_t screen_generation_ = 0;
  // The plane's generation the last frame showed; none before the first
  // frame after the cell geometry is set.
  std::optional<std::uint64_t> plane_generation_;
  Grid wanted_{};
  Terminal terminal_;
  std::optional<bool> cursor_visible_;
  int home_row_ = 1;
  int home_column_ = 1;
  Changes changes_;

  DisplayMode mode_;
  // The display that shows the plane, chosen anew when the display or the
  // terminal's size changes; and the plane generation its pictures were last
  // compared with.
  ChosenDisplay plane_display_;
  std::optional<std::uint64_t> picture_generation_;
  bool picture_sent_ = false;  // by this frame
};

}  // namespace platform

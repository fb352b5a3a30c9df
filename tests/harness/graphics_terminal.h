// A terminal that shows pictures, as pixels: fed what the program writes to a
// UTF-8 terminal (text, braille, kitty graphics commands, sixel pictures), it
// draws the screen the way kitty and xterm do, for comparing with the
// program's own screen image, and keeps each cell's text and rendition as the
// terminal shows them. Double-byte characters are two columns wide, as the
// renderer sends them to a terminal that draws them so; a terminal may draw
// the ambiguous ones narrow instead. Cells keep the background they were
// written or erased in (black or the default) and, like VTE, the foreground
// (a cursor over the cell shows in it). Like xterm, a block element smears
// into the cells beside it until they are written. A line feed on the last
// row takes the cursor below the screen, where text is not kept. The model
// wraps no lines: text while the terminal would wrap them (as it starts) is a
// fault, and so is a cursor move off the screen.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/graphics_plane.h"
#include "platform/graphics/palette.h"
#include "platform/image/rgb_image.h"
#include "platform/screen_model.h"
#include "platform/terminal/displays/display_mode.h"

namespace harness {

// A terminal's text cells: how many, at most the program's 25 x 80, and
// whether ambiguous-width characters are drawn wide.
struct TerminalLayout {
  int rows = platform::SCREEN_ROWS;
  int columns = platform::SCREEN_COLUMNS;
  bool ambiguous_wide = true;
};

class GraphicsTerminal {
 public:
  // What a cell shows.
  struct Cell {
    std::string text = " ";  // UTF-8; empty for the right half of a wide character
    int foreground = 0;      // SGR code, 0 for the default (a blank's unless reversed)
    bool reverse = false;
    bool black = false;    // the background, else the default
    int pen = 0;           // the foreground it was written or erased in
    bool smeared = false;  // by a block element beside it
  };

  // Cells of `cell` pixels on a default background of `background`. Where
  // `pixels` are given, the terminal's cells have those (fractional, as
  // xterm.js lays them out): sixel pictures are checked against them, and
  // not drawn.
  explicit GraphicsTerminal(platform::DotGeometry cell, platform::Rgb background = {},
                            std::optional<platform::CellSize> pixels = std::nullopt,
                            TerminalLayout layout = {});

  void feed(std::string_view bytes);

  // The screen in kitty's layers: the default background, kitty images below
  // the cell backgrounds, the cells' own backgrounds (a reversed cell's is
  // its text colour), kitty images between those and the text, the text and
  // braille, what is left of the sixel pictures, kitty images over the text.
  // An error when the glyph font cannot be read.
  platform::ImageResult image();

  // The text the terminal shows, as the program's characters (others, and
  // those drawn narrower than the program's, as blanks).
  const platform::ScreenModel& text() const { return text_; }
  // A cell (1-based) as the terminal shows it, and a row's text (wide
  // characters once).
  const Cell& cell(int row, int column) const;
  std::string row_text(int row) const;
  // The cells smeared by a block element no longer beside them.
  int stale_smears() const;
  // Where the cells' text or rendition differ first from another terminal's,
  // for a readable failure; empty if nowhere.
  std::string difference(const GraphicsTerminal& other) const;
  // Whether pixels of a sixel picture still show in the cell (1-based).
  bool picture_in(int row, int column) const;
  // Whether the cell has a black background of its own and, where it shows
  // text or braille, a colour of its own: it looks the same whatever the
  // terminal's default colours.
  bool painted(int row, int column) const;
  // The rendition is the terminal's own (default colours, not reversed).
  bool default_rendition() const { return foreground_ == 0 && !reverse_ && !black_; }
  // The cursor's row, past the last row when a line feed took it below, and
  // column; 0 where unknown, after a picture.
  int cursor_row() const { return row_; }
  int cursor_column() const { return column_; }
  bool cursor_visible() const { return cursor_visible_; }
  bool wrapping() const { return wrapping_; }
  // Line feeds on the last row: each scrolls a real terminal.
  int scrolls() const { return scrolls_; }
  // The bells rung, and the string commands taken (kitty graphics, sixel
  // pictures, operating system commands).
  int bells() const { return bells_; }
  int string_commands() const { return string_commands_; }
  // The sixel pictures taken.
  int sixel_pictures() const { return sixel_pictures_; }
  // The kitty images held and the places they are shown.
  std::size_t kitty_images() const { return images_.size(); }
  std::size_t kitty_placements() const { return placements_.size(); }
  // What a terminal would not take, or would show otherwise than this
  // model draws: one line each.
  const std::vector<std::string>& faults() const { return faults_; }

 private:
  struct Image {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> rgba;
  };
  struct Placement {
    std::uint32_t image = 0;
    int row = 1, column = 1;
    int columns = 0, rows = 0;                // 0: the image's own size
    int x = 0, y = 0, width = 0, height = 0;  // the part of the image; 0: the rest
    std::int64_t z = 0;
  };
  using Keys = std::map<char, std::string>;

  void fault(std::string_view what, std::string_view detail = {});
  void text_byte(std::string_view bytes, std::size_t& i);
  void put(std::string_view utf8);
  void control(char final_byte, const std::string& parameters);
  void rendition(const std::string& parameters);
  void erase_cells(int row, int first, int last);
  int width(char32_t code, std::size_t cp932_bytes) const;
  Cell& at(int row, int column);
  void break_wide(int row, int column);
  void draw_cells(platform::RgbImage& out) const;
  std::optional<platform::ImageError> draw_text(platform::RgbImage& out);
  void clear();
  void string_command(char introducer, const std::string& body);
  void sixel(const std::string& body);
  void kitty(const std::string& body);
  void kitty_command(const Keys& keys, const std::string& payload);
  void draw(platform::RgbImage& out, const Placement& p) const;
  void forget_sixel(int row, int column);

  platform::DotGeometry cell_;
  TerminalLayout layout_;
  platform::Rgb background_;
  platform::CellSize pixels_;  // of a cell, in the terminal's pixels
  bool drawn_;                 // as many as the cell's dots: sixel pictures are drawn
  int sixel_pictures_ = 0;
  platform::ScreenModel text_;
  int row_ = 1, column_ = 1;  // 0 where unknown, after a sixel picture
  std::pair<int, int> saved_{1, 1};
  int foreground_ = 0;  // SGR code, 0 for the default
  bool reverse_ = false;
  bool black_ = false;  // the background, else the default
  bool cursor_visible_ = true;
  bool wrapping_ = true;
  int scrolls_ = 0;
  int bells_ = 0;
  int string_commands_ = 0;
  std::vector<Cell> cells_;

  enum class State { TEXT, ESCAPE, CSI, STRING, STRING_ESCAPE } state_ = State::TEXT;
  char introducer_ = 0;  // of the string: '_' APC, 'P' DCS, ']' OSC
  std::string collected_;
  std::string pending_utf8_;

  std::vector<platform::Rgb> sixel_pixels_;
  std::vector<bool> sixel_shown_;
  std::map<std::uint32_t, Image> images_;
  std::vector<Placement> placements_;
  Keys chunk_keys_;  // of a kitty command whose chunks are still coming
  std::string chunk_payload_;
  bool chunking_ = false;
  std::vector<std::string> faults_;
};

}  // namespace harness

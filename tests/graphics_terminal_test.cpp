// The graphics terminal of the tests: text as the screen image draws it,
// kitty images in their layer, sixel pictures covered by later text, and the
// faults a real terminal would show.
#include "harness/graphics_terminal.h"

#include <gtest/gtest.h>
#include <png.h>

#include <string>

#include "harness/session.h"
#include "platform/image/screen_image.h"
#include "platform/terminal/displays/sixel_picture.h"

namespace {

using harness::GraphicsTerminal;
using harness::sj;

// Eight dots wide and sixteen high, so the 80 by 25 cells of a screen make a plane of 640 x 400
// dots. Dot coordinates in the tests follow from it: row r covers y from 16(r - 1) to 16r - 1.
constexpr platform::DotGeometry CELL{8, 16};

platform::GraphicsPlane plane_of(platform::DotGeometry cell) {
  platform::GraphicsPlane plane;
  plane.resize(80 * cell.cell_width, 25 * cell.cell_height);
  return plane;
}

// The program's screen image of this CP932 stream over this plane.
platform::RgbImage screen_image(std::string_view cp932, const platform::GraphicsPlane& plane) {
  platform::ScreenModel screen;
  screen.feed(cp932);
  platform::ScreenImager imager;
  platform::ImageResult result = imager.compose(screen, plane, platform::ImageStyle::SCREEN);
  // ASSERT_TRUE returns without a value, so it can't stand in a function that returns an image;
  // after a failure here the caller still goes on to compare what compose gave.
  EXPECT_TRUE(result.ok());
  return std::move(result.image);
}

// The plane in its screen colours as an RGBA PNG, unlit dots transparent.
std::string png_of(const platform::GraphicsPlane& plane) {
  std::vector<std::uint8_t> rgba;
  for (int y = 0; y < plane.height(); ++y) {
    for (int x = 0; x < plane.width(); ++x) {
      const std::uint8_t index = plane.at(x, y);
      const platform::Rgb c = platform::graphics_colour(platform::ImageStyle::SCREEN, index);
      rgba.insert(rgba.end(), {c.red, c.green, c.blue, std::uint8_t(index == 0 ? 0 : 255)});
    }
  }
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(plane.width());
  png.height = static_cast<png_uint_32>(plane.height());
  png.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // With a null buffer libpng only works out the size, which the second call needs as the room it
  // may fill. That call sets size to the bytes really written, hence the resize after it.
  png_image_write_to_memory(&png, nullptr, &size, 0, rgba.data(), 0, nullptr);
  std::string out(size, '\0');
  EXPECT_TRUE(png_image_write_to_memory(&png, out.data(), &size, 0, rgba.data(), 0, nullptr));
  out.resize(size);
  return out;
}

// Three bytes fill 24 bits, read out as four digits of 6 bits, with zero bits for missing bytes.
// With n bytes left, digits 0 to n are real and the rest are '=': the single byte 'A' (0x41) gives
// 16, 16 and so "QQ==".
std::string base64(std::string_view bytes) {
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    unsigned v = 0;
    for (std::size_t k = 0; k < 3; ++k) {
      // The cast to unsigned char keeps bytes from 0x80 up from being sign-extended over the bits
      // already gathered.
      v = v << 8 | (i + k < bytes.size() ? static_cast<unsigned char>(bytes[i + k]) : 0U);
    }
    for (std::size_t k = 0; k < 4; ++k) {
      out += k <= (bytes.size() - i) ? digits[(v >> (18 - 6 * k)) & 63U] : '=';
    }
  }
  return out;
}

// A kitty command sending the PNG in chunks of `chunk` base64 bytes.
std::string kitty_image(std::string_view png, const std::string& keys, std::size_t chunk = 4096) {
  // The keys go on the first chunk only, and m=1 says that more follow. Testing with >= makes a
  // chunk that ends exactly at the end of the data the last one, so no empty chunk trails it. A
  // chunk size must be a multiple of 4 for a valid stream; an empty PNG gives no command at all.
  const std::string data = base64(png);
  std::string out;
  for (std::size_t at = 0; at < data.size(); at += chunk) {
    const bool last = at + chunk >= data.size();
    out += "\x1b_G" + (at == 0 ? keys + "," : "") + "m=" + (last ? "0" : "1") + ";" +
           data.substr(at, chunk) + "\x1b\\";
  }
  return out;
}

// Wrapping off, as the program's frames begin: the terminal wraps no lines.
const std::string NO_WRAP = "\x1b[?7l";
// Sends and shows a PNG as image 7 over all 80 x 25 cells, leaving the cursor in place and asking
// for no replies. The z is one less than -1073741824 (half of the lowest 32-bit value), which puts
// the picture beneath cell backgrounds as well as text.
const std::string BELOW_TEXT = "a=T,f=100,i=7,c=80,r=25,C=1,q=2,z=-1073741825";

TEST(GraphicsTerminal, DrawsTextAsTheScreenImage) {
  GraphicsTerminal t(CELL);
  t.feed(NO_WRAP +
         "\x1b[2J\x1b[3;5H\x1b[36mAB年\x1b[7m \x1b[0m\x1b[25;79HZ\x1b[5;1H\x1b[33;7mx\x1b[27;39my");
  // The same picture by another route: the kanji as CP932 instead of UTF-8, and a full reset
  // before the y where the terminal was sent 27 and 39, which undo just the reversal and the
  // colour.
  const platform::RgbImage expected =
      screen_image("\x1b[2J\x1b[3;5H\x1b[36mAB" + sj("年") +
                       "\x1b[7m \x1b[0m\x1b[25;79HZ\x1b[5;1H" + "\x1b[33;7mx\x1b[0my",
                   plane_of(CELL));
  platform::ImageResult image = t.image();
  ASSERT_TRUE(image.ok());
  EXPECT_TRUE(image.image.pixels == expected.pixels);
  // Columns 5 to 9: A, B, the kanji over two columns, and the reversed blank.
  EXPECT_EQ(t.text().text(3, 5, 9), "AB年 ");
  // The message is evaluated only when the check fails, so front() is not called on an empty list.
  EXPECT_TRUE(t.faults().empty()) << t.faults().front();
}

TEST(GraphicsTerminal, KittyImageBelowTheTextShowsLikeTheScreenImage) {
  platform::GraphicsPlane plane = plane_of(CELL);
  for (int y = 0; y < plane.height(); ++y) {
    // Stripes nine dots wide run out of step with the eight-dot cells, so a picture shifted or
    // scaled by a cell would not match. Index 0 comes back every 144 dots and tests the
    // transparent dots too.
    for (int x = 0; x < plane.width(); ++x) plane.set(x, y, static_cast<std::uint8_t>(x / 9 % 16));
  }
  const std::string utf8 = "\x1b[2;1HA\x1b[7m \x1b[0m\x1b[4;10H年";
  const std::string text = sj(utf8);
  GraphicsTerminal t(CELL);
  t.feed(NO_WRAP + "\x1b[1;1H" + kitty_image(png_of(plane), BELOW_TEXT) + utf8);
  ASSERT_TRUE(t.faults().empty()) << t.faults().front();
  EXPECT_EQ(t.kitty_images(), 1U);
  platform::ImageResult image = t.image();
  ASSERT_TRUE(image.ok());
  EXPECT_TRUE(image.image.pixels == screen_image(text, plane).pixels)
      << "blank cells show the plane, text its glyph over it, a reversed cell hides it";

  // Sent again under the same id: the new picture alone.
  platform::GraphicsPlane second = plane_of(CELL);
  second.set(100, 100, 12);
  t.feed("\x1b[1;1H" + kitty_image(png_of(second), BELOW_TEXT, 1000));
  EXPECT_EQ(t.kitty_placements(), 1U);
  EXPECT_TRUE(t.image().image.pixels == screen_image(text, second).pixels);

  t.feed("\x1b_Ga=d,d=I,i=7,q=2\x1b\\");
  EXPECT_EQ(t.kitty_images(), 0U);
  EXPECT_TRUE(t.image().image.pixels == screen_image(text, plane_of(CELL)).pixels);
  t.feed("\x1b[1;1H" + kitty_image(png_of(second), BELOW_TEXT) + "\x1b[2J");
  EXPECT_EQ(t.kitty_placements(), 0U) << "a clear deletes the pictures";
  EXPECT_TRUE(t.faults().empty()) << t.faults().front();
}

TEST(GraphicsTerminal, SixelPictureUntilTextCoversItsCells) {
  platform::GraphicsPlane plane = plane_of(CELL);
  for (int x = 0; x < 640; ++x) plane.set(x, 20 + x % 7, 4);
  GraphicsTerminal t(CELL);
  // Rows 1 up to but not including 4, counted from 0, are screen rows 2 to 4. Their 48 pixels are
  // exactly eight sixel bands of 6, so the picture ends on a cell edge.
  t.feed(NO_WRAP + "\x1b[2;1H" + platform::sixel_picture(plane, CELL, {8, 16}, 1, 4, {}) +
         "\x1b[2;1HAB");
  EXPECT_FALSE(t.picture_in(2, 1));
  EXPECT_FALSE(t.picture_in(2, 2));
  EXPECT_TRUE(t.picture_in(2, 3));
  EXPECT_TRUE(t.picture_in(3, 1));
  EXPECT_FALSE(t.picture_in(1, 3));
  // Row 4 has no lit dot, yet it belongs to the picture.
  EXPECT_TRUE(t.picture_in(4, 3));
  EXPECT_FALSE(t.picture_in(5, 3));
  const platform::RgbImage image = t.image().image;
  const platform::RgbImage expected = screen_image("\x1b[2;1HAB", plane);
  for (int y = 0; y < 400; ++y) {
    for (int x = 0; x < 640; ++x) {
      // Text takes the picture out of its cells here, while the screen image keeps the plane
      // behind the glyphs, so these two cells differ rightly.
      if (y / 16 == 1 && x / 8 < 2) continue;  // the text cells
      const platform::Rgb a = image.at(x, y), b = expected.at(x, y);
      // Sixel colours are given in percent, steps of about 2.55 levels, so a level can come back
      // slightly off.
      ASSERT_LE(std::abs(a.green - b.green), 2) << x << "," << y;
      ASSERT_EQ(a.red, b.red) << x << "," << y;
    }
  }
  t.feed("\x1b[2J");
  EXPECT_FALSE(t.picture_in(3, 1)) << "a clear erases the picture";
  EXPECT_TRUE(t.faults().empty()) << t.faults().front();
  // Two rows of 16 pixels: the last band reaches into the row below.
  t.feed("\x1b[2;1H" + platform::sixel_picture(plane, CELL, {8, 16}, 1, 3, {}));
  ASSERT_EQ(t.faults().size(), 1U);
  EXPECT_EQ(t.faults().front(), "a sixel picture that ends inside a cell, 640 x 32 pixels");
}

// On a white terminal: cells written or erased on black keep it, the others
// show the terminal's white; a kitty image between the cell backgrounds and
// the text shows over black cells and over a reversed cell's fill, one below
// the backgrounds does not.
TEST(GraphicsTerminal, CellBackgroundsAndKittysMiddleLayer) {
  constexpr platform::Rgb WHITE{255, 255, 255};
  platform::GraphicsPlane plane = plane_of(CELL);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 640; ++x) plane.set(x, y, 2);  // rows 1 and 2 lit red
  }
  const std::string png = png_of(plane);
  // Row 1 is erased on black without moving the cursor. Row 2 then holds a reversed A, whose fill
  // is the bright white of its text, a full braille cell in cyan on black, and a B in the
  // terminal's own colours; column 4 is never written.
  const std::string cells = "\x1b[H\x1b[40m\x1b[80X\x1b[2;1H\x1b[97;7mA\x1b[0;40;96m\u28ff\x1b[0mB";
  struct Layer {
    const char* z;
    platform::Rgb on_black;     // in row 1
    platform::Rgb on_reversed;  // at the left of the reversed cell
  };
  const platform::Rgb red = platform::graphics_colour(platform::ImageStyle::SCREEN, 2);
  // The two z values lie on either side of the boundary: -1073741824 is still drawn over the cell
  // backgrounds, one less goes under them.
  for (const Layer& layer : {Layer{"-1073741824", red, red}, Layer{"-1073741825", {}, WHITE}}) {
    SCOPED_TRACE(layer.z);
    GraphicsTerminal t(CELL, WHITE);
    t.feed(NO_WRAP + "\x1b[2J" + cells + "\x1b[H" +
           kitty_image(png, std::string("a=T,f=100,i=7,c=80,r=25,C=1,q=2,z=") + layer.z));
    ASSERT_TRUE(t.faults().empty()) << t.faults().front();
    const platform::RgbImage image = t.image().image;
    // x 300 is in column 38 of row 1, an erased cell without a glyph. The next points are the left
    // edge of the reversed A and a dot inside the braille of column 2.
    EXPECT_EQ(image.at(300, 5), layer.on_black);
    EXPECT_EQ(image.at(0, 16), layer.on_reversed);
    EXPECT_EQ(image.at(12, 20), (platform::Rgb{0, 255, 255})) << "the braille dots";
    EXPECT_EQ(image.at(20, 40), WHITE) << "row 3: the terminal's background";
    EXPECT_TRUE(t.painted(1, 80));
    EXPECT_TRUE(t.painted(2, 1)) << "text in a colour of its own on black";
    EXPECT_TRUE(t.painted(2, 2)) << "braille in a colour of its own on black";
    EXPECT_FALSE(t.painted(2, 3)) << "written in the terminal's colours";
    EXPECT_FALSE(t.painted(2, 4));
    EXPECT_TRUE(t.default_rendition());
  }
  GraphicsTerminal below(CELL, WHITE);
  // The black background stays set across the line feed, so the rendition is not the default at
  // the end.
  below.feed(NO_WRAP + "\x1b[25;1H\x1b[40m \r\nx");
  EXPECT_EQ(below.cursor_row(), 26) << "a line feed on the last row";
  EXPECT_TRUE(below.painted(25, 1));
  EXPECT_FALSE(below.default_rendition());
  EXPECT_TRUE(below.faults().empty()) << below.faults().front();
}

TEST(GraphicsTerminal, FaultsOfTheStream) {
  platform::GraphicsPlane plane = plane_of(CELL);
  plane.set(3, 3, 2);
  const std::string png = png_of(plane);
  const std::string sixel = platform::sixel_picture(plane, CELL, {8, 16}, 0, 2, {});
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;
  };
  // Each fault text is a fragment to be found among the faults of its stream. Most streams leave
  // wrapping on, and the sixel picture is only 32 pixels high, so other faults may come with the
  // expected one. The overlong chunk has 4100 digits, a multiple of 4, so that its length alone is
  // wrong.
  const Case cases[] = {
      {"text right after a sixel picture", "\x1b[1;1H" + sixel + "x", "cursor is not known"},
      {"a relative move after one", "\x1b[1;1H" + sixel + "\x1b[2C", "cursor is not known"},
      {"a picture reaching the last row", "\x1b[24;1H" + sixel, "last row"},
      {"a chunk too long", "\x1b_Ga=T,f=100;" + std::string(4100, 'A') + "\x1b\\",
       "more than 4096"},
      {"a chunk not of whole groups", kitty_image(png, BELOW_TEXT, 1002), "multiple of 4"},
      {"keys on a later chunk", "\x1b_Ga=T,f=100,m=1;AAAA\x1b\\\x1b_Gi=3,m=0;AAAA\x1b\\",
       "on a later chunk"},
      {"raw pixels", "\x1b_Ga=T,f=24,s=1,v=1;AAAA\x1b\\", "other than a direct PNG"},
      {"no PNG", "\x1b_Ga=T,f=100;AAAA\x1b\\", "no PNG"},
      {"a sixel picture between chunks", "\x1b_Ga=T,f=100,m=1;AAAA\x1b\\" + sixel,
       "between the chunks"},
      {"a string cut by an escape", "\x1bPq#0\x1b[H", "cut by another escape"},
      {"past the right edge", "\x1b[1;80H年", "right edge"},
      {"a character not the program's", "\x1b[1;1H\u00e9", "no character of the program's"},
      {"an unknown rendition", "\x1b[1m", "unknown rendition"},
      {"a tab", "\t", "control code"},
      {"text while lines wrap", "\x1b[1;1Hx", "while lines wrap"},
      {"a cursor move off the screen", "\x1b[26;1H", "off the screen"},
      {"an erase of characters where the cursor is not known", "\x1b[1;1H" + sixel + "\x1b[5X",
       "cursor is not known"},
  };
  for (const Case& c : cases) {
    // A new terminal for each case, so that an unfinished image or an unknown cursor does not
    // carry over into the next.
    GraphicsTerminal t(CELL);
    t.feed(c.bytes);
    std::string all;
    for (const std::string& f : t.faults()) all += f + "\n";
    EXPECT_NE(all.find(c.fault), std::string::npos) << c.what << ": " << all;
  }
}

}  // namespace

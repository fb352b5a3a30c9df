/*
 * Checks the kitty pictures by undoing each step of their making. commands_of splits the output
 * into commands, base64_decoded restores the payload, and rgba_of has libpng read the PNG, so that
 * the pixels can be compared with the plane's dots through graphics_colour. Other tests compare
 * exact command text, or the picture sizes that follow from a change of dots, cells or rows. The
 * random planes have fixed seeds, so a failure repeats with the same dots.
 */
#include "platform/terminal/displays/kitty_picture.h"

#include <gtest/gtest.h>
#include <png.h>

#include <random>
#include <vector>

#include "platform/graphics/palette.h"

namespace platform {
namespace {

// One APC G command: its keys and its payload.
struct Command {
  std::string keys;
  std::string payload;
};

// Expects nothing but whole commands, one straight after another: text before, between or after
// them fails the check of the opening bytes.
std::vector<Command> commands_of(std::string_view bytes) {
  std::vector<Command> commands;
  while (!bytes.empty()) {
    EXPECT_EQ(bytes.substr(0, 3), "\x1b_G");
    const std::size_t end = bytes.find("\x1b\\");
    EXPECT_NE(end, std::string_view::npos);
    const std::string_view body = bytes.substr(3, end - 3);
    const std::size_t semicolon = body.find(';');
    // A command without a semicolon, as the delete is, gets an empty payload.
    commands.push_back(
        {std::string(body.substr(0, semicolon)),
         semicolon == std::string_view::npos ? "" : std::string(body.substr(semicolon + 1))});
    // Also skips the two bytes of the terminator, so the next command starts at the front of the
    // view.
    bytes.remove_prefix(end + 2);
  }
  return commands;
}

std::string base64_decoded(std::string_view text) {
  const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  unsigned value = 0;
  int bits = 0;
  for (char c : text) {
    if (c == '=') break;
    const std::size_t d = digits.find(c);
    EXPECT_NE(d, std::string::npos) << c;
    // Collects six bits a digit and gives out a byte as soon as eight are there. For "cG", 28 and
    // 6 make 1798 with 12 bits; shifted right by 4 that is 112, the letter p. The mask drops bits
    // long since given out, so the value cannot grow without end.
    value = (value << 6 | static_cast<unsigned>(d)) & 0xFFFFFF;
    bits += 6;
    if (bits >= 8) {
      bits -= 8;
      out.push_back(static_cast<char>(value >> bits & 0xFF));
    }
  }
  return out;
}

// The PNG's pixels as RGBA, read by libpng.
std::vector<std::uint8_t> rgba_of(const std::string& png, int& width, int& height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  std::vector<std::uint8_t> pixels;
  if (png_image_begin_read_from_memory(&image, png.data(), png.size()) != 0) {
    image.format = PNG_FORMAT_RGBA;
    pixels.resize(PNG_IMAGE_SIZE(image));
    // A stride of 0 means rows packed without gaps, which the callers' index arithmetic relies on.
    // A failed read leaves the pixels empty, so their size checks stop the test before any pixel
    // is looked at.
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) pixels.clear();
  }
  width = static_cast<int>(image.width);
  height = static_cast<int>(image.height);
  png_image_free(&image);
  return pixels;
}

// A plane of every colour index in random places, indices above 15 among them.
GraphicsPlane noisy_plane(int width, int height) {
  GraphicsPlane plane;
  plane.resize(width, height);
  std::mt19937 random(3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // About one dot in four gets an index from 0 to 19. Those from 16 to 19 come out as 0 to 3
      // once cut to four bits, so this also covers the masking.
      plane.set(x, y, static_cast<std::uint8_t>(random() % 4 == 0 ? random() % 20 : 0));
    }
  }
  return plane;
}

TEST(KittyPicture, PngHoldsThePlaneInFourBitPaletteWithUnlitTransparent) {
  const GraphicsPlane plane = noisy_plane(640, 400);
  const std::string png = plane_png(plane, 400);
  // The 8-byte signature and the 25-byte IHDR chunk make 33 bytes, so the fixed offsets below lie
  // inside the data.
  ASSERT_GT(png.size(), 33U);
  // IHDR: bit depth 4, colour type 3 (palette); a tRNS of one entry, alpha 0.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // The bit depth follows the signature (8), the chunk's length and type (4 + 4) and the width and
  // height (4 + 4), which puts it at 24.
  EXPECT_EQ(png[24], 4);
  EXPECT_EQ(png[25], 3);
  const std::size_t trns = png.find("tRNS");
  ASSERT_NE(trns, std::string::npos);
  // A chunk's length stands in the four bytes before its type. The expected string needs its own
  // length given, as it begins with zero bytes.
  EXPECT_EQ(png.substr(trns - 4, 4), std::string("\0\0\0\1", 4));
  EXPECT_EQ(png[trns + 4], 0);

  int width = 0, height = 0;
  const std::vector<std::uint8_t> rgba = rgba_of(png, width, height);
  ASSERT_EQ(width, 640);
  ASSERT_EQ(height, 400);
  ASSERT_EQ(rgba.size(), 640U * 400U * 4U);
  // Counted rather than expected dot by dot, so a wrong picture gives one failure and not up to
  // 256000.
  int mismatches = 0;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const std::uint8_t index = plane.at(x, y) & 15;
      const std::size_t at = (static_cast<std::size_t>(y) * 640 + static_cast<std::size_t>(x)) * 4;
      const Rgb c = graphics_colour(ImageStyle::SCREEN, index);
      // For an unlit dot only the alpha matters; the colour under it is left open.
      const bool same = index == 0 ? rgba[at + 3] == 0
                                   : rgba[at] == c.red && rgba[at + 1] == c.green &&
                                         rgba[at + 2] == c.blue && rgba[at + 3] == 255;
      if (!same) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0);
}

// Plane pictures of odd and even widths, of some of the rows, with a few
// colours: the PNG holds those rows and a palette up to the highest colour,
// and reads back in every dot.
TEST(KittyPicture, PngOfTheFirstRowsWithThePaletteTheyUse) {
  struct Case {
    const char* what;
    int width, height, rows;
    std::uint8_t highest;
    std::size_t palette_entries;
  };
  const Case cases[] = {
      {"odd width, all rows", 7, 3, 3, 5, 6},
      {"even width, the first rows", 640, 400, 240, 6, 7},
      {"one column, one colour", 1, 5, 2, 1, 2},
      {"an unlit picture", 9, 4, 4, 0, 1},
  };
  for (const Case& c : cases) {
    GraphicsPlane plane;
    plane.resize(c.width, c.height);
    std::mt19937 random(7);
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        // With a highest colour of 0 the test stops at the first condition, so the remainder by
        // zero below is never reached.
        const bool lit = c.highest > 0 && random() % 3 == 0;
        plane.set(x, y, static_cast<std::uint8_t>(lit ? 1 + random() % c.highest : 0));
      }
    }
    // The random dots may miss the highest colour or have it only below the rows taken. The corner
    // dot is in each picture, so the expected palette size holds.
    if (c.highest > 0) plane.set(0, 0, c.highest);
    const std::string png = plane_png(plane, c.rows);
    const std::size_t plte = png.find("PLTE");
    ASSERT_NE(plte, std::string::npos) << c.what;
    // This is the low byte of the chunk's length, at three bytes an entry. The largest case, 7
    // entries, needs 21, so one byte is enough.
    EXPECT_EQ(static_cast<unsigned char>(png[plte - 1]), 3 * c.palette_entries) << c.what;
    int width = 0, height = 0;
    const std::vector<std::uint8_t> rgba = rgba_of(png, width, height);
    ASSERT_EQ(width, c.width) << c.what;
    ASSERT_EQ(height, c.rows) << c.what;
    ASSERT_EQ(rgba.size(), static_cast<std::size_t>(c.width * c.rows * 4)) << c.what;
    int mismatches = 0;
    for (int y = 0; y < c.rows; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const std::uint8_t index = plane.at(x, y);
        const std::uint8_t* p = &rgba[static_cast<std::size_t>((y * c.width + x) * 4)];
        const Rgb colour = graphics_colour(ImageStyle::SCREEN, index);
        const bool same = index == 0 ? p[3] == 0
                                     : p[0] == colour.red && p[1] == colour.green &&
                                           p[2] == colour.blue && p[3] == 255;
        if (!same) ++mismatches;
      }
    }
    EXPECT_EQ(mismatches, 0) << c.what;
  }
}

TEST(KittyPicture, LitRowsEndWithTheLastCellRowHoldingALitDot) {
  struct Case {
    const char* what;
    int lit_y;  // -1: none
    int expected;
  };
  // A plane of 3 cell rows of 4 dots.
  const Case cases[] = {
      {"nothing lit", -1, 0},
      {"the first dot row", 0, 4},
      {"the last dot of the first cell row", 3, 4},
      {"the first dot of the second", 4, 8},
      {"the plane's last row", 11, 12},
  };
  for (const Case& c : cases) {
    GraphicsPlane plane;
    plane.resize(5, 12);
    // Lights the last dot of the row, where a slip of one in the index shows: row 3 has index 3 *
    // 5 + 4 = 19, and 20 would already count as row 4 and give 8 rows.
    if (c.lit_y >= 0) plane.set(4, c.lit_y, 9);
    EXPECT_EQ(lit_dot_rows(plane, 4), c.expected) << c.what;
  }
}

// The picture kept is given again only while nothing it shows changed: a
// change of a dot, of the terminal's cell or of the rows makes a new one.
TEST(KittyPicture, PicturesAreMadeAgainOnlyWhenWhatTheyShowChanged) {
  const DotGeometry cell{8, 16};
  GraphicsPlane plane;
  plane.resize(80 * 8, 25 * 16);
  // Dot row 20 lies in the second cell row, rows 16 to 31, so a picture of two cell rows includes
  // it.
  for (int x = 0; x < plane.width(); ++x) plane.set(x, 20, 6);
  KittyPictures pictures;
  // A copy, because png returns a reference to the string that later calls replace.
  const std::string first = pictures.png(plane, cell, {8, 16}, 2);
  int width = 0, height = 0;
  rgba_of(first, width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 32);
  EXPECT_EQ(pictures.png(plane, cell, {8, 16}, 2), first) << "the same picture again";
  GraphicsPlane copy = plane;
  EXPECT_EQ(pictures.png(copy, cell, {8, 16}, 2), first) << "the same dots in another plane";

  struct Change {
    const char* what;
    int dot_x;  // a dot lit, or -1
    CellSize pixels;
    int rows;
    int width, height;
  };
  // Sizes follow from the cell edges. 578 pixels over 80 columns end at 578, where cells rounded
  // to 7 pixels would give 560. At 674 pixels the cells are wider than the plane's 8 dots, so the
  // width stays 640.
  const Change changes[] = {
      {"a dot lit", 5, {8, 16}, 2, 640, 32},
      {"smaller cells", -1, {6, 13}, 2, 480, 26},
      {"more rows", -1, {8, 16}, 3, 640, 48},
      {"larger cells: dot for dot", -1, {10, 20}, 2, 640, 32},
      {"cells of 7.225 pixels: the picture as wide as 80 of them", -1, {{578, 80}, 16}, 2, 578, 32},
      {"cells of 8.425 pixels: dot for dot", -1, {{674, 80}, 16}, 2, 640, 32},
      {"cells of 12.5 pixels in height", -1, {8, {25, 2}}, 3, 640, 38},
  };
  // Each round ends by asking for the first picture, so the next change is made against a kept
  // picture that is known.
  for (const Change& c : changes) {
    GraphicsPlane changed = plane;
    if (c.dot_x >= 0) changed.set(c.dot_x, 3, 2);
    const std::string png = pictures.png(changed, cell, c.pixels, c.rows);
    const std::vector<std::uint8_t> rgba = rgba_of(png, width, height);
    EXPECT_EQ(width, c.width) << c.what;
    EXPECT_EQ(height, c.height) << c.what;
    if (c.dot_x >= 0) {
      // The width is not reduced in this case, so the dot keeps its place at column 5, row 3; the
      // last + 3 picks its alpha.
      EXPECT_EQ(rgba[(3 * static_cast<std::size_t>(width) + 5) * 4 + 3], 255) << c.what;
    }
    // Back to the first: made again.
    EXPECT_EQ(pictures.png(plane, cell, {8, 16}, 2), first) << c.what;
  }
}

TEST(KittyPicture, CommandsChunkThePayloadWithTheKeysOnTheFirst) {
  struct Case {
    const char* what;
    std::size_t png_bytes;
    std::size_t chunks;
  };
  // 3072 bytes become exactly 4096 digits and 3073 become 4100, which spills into a second chunk.
  // 10000 bytes become 13336: three full chunks and 1048 digits.
  const Case cases[] = {
      {"one chunk", 100, 1},
      {"exactly one full chunk", 3072, 1},
      {"one byte more", 3073, 2},
      {"several", 10000, 4},
  };
  for (const Case& c : cases) {
    std::string png(c.png_bytes, '\0');
    // The bytes need not be a PNG, as they are only encoded. The pattern has values above 127 and
    // repeats every 251 bytes, out of step with the 3072 of a chunk, so a lost or swapped chunk
    // changes the decoded result.
    for (std::size_t i = 0; i < png.size(); ++i) png[i] = static_cast<char>(i * 7 % 251);
    std::string out;
    append_kitty_picture(out, png, {.id = 42, .columns = 80, .rows = 25, .source = std::nullopt});
    const std::vector<Command> commands = commands_of(out);
    ASSERT_EQ(commands.size(), c.chunks) << c.what;
    std::string payload;
    for (std::size_t k = 0; k < commands.size(); ++k) {
      const bool last = k + 1 == commands.size();
      const std::string& keys = commands[k].keys;
      if (k == 0) {
        EXPECT_EQ(keys, std::string("a=T,f=100,t=d,q=2,C=1,i=42,c=80,r=25,z=-1073741825,m=") +
                            (last ? "0" : "1"))
            << c.what;
      } else {
        EXPECT_EQ(keys, last ? "m=0,q=2" : "m=1,q=2") << c.what;
      }
      EXPECT_LE(commands[k].payload.size(), 4096U) << c.what;
      if (!last) {
        EXPECT_EQ(commands[k].payload.size() % 4, 0U) << c.what;
      }
      payload += commands[k].payload;
    }
    // Joined before decoding, since the decoder stops at the first "=" and padding may stand only
    // at the very end.
    EXPECT_EQ(base64_decoded(payload), png) << c.what;
  }
}

TEST(KittyPicture, PartOfThePictureAndTheDelete) {
  std::string out;
  append_kitty_picture(
      out, "png",
      {.id = 7, .columns = 40, .rows = 10, .source = KittyPlacement::Rectangle{0, 0, 320, 160}});
  // The part shown adds its four keys between the rows and z. The three bytes "png" fill one
  // base64 group, so "cG5n" has no padding.
  EXPECT_EQ(out,
            "\x1b_Ga=T,f=100,t=d,q=2,C=1,i=7,c=40,r=10,x=0,y=0,w=320,h=160,z=-1073741825,"
            "m=0;cG5n\x1b\\");
  EXPECT_EQ(kitty_delete(7), "\x1b_Ga=d,d=I,i=7,q=2\x1b\\");
}

}  // namespace
}  // namespace platform

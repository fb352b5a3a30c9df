/*
 * Exercises ScreenImager from screen bytes and plane dots to finished pixels. A Scene holds both
 * planes at one dot mode's geometry, and the compose() helper renders it with a fresh imager.
 * Expected glyph shapes come from font_dots(), which parses the font file separately from
 * GlyphFont, so tests with real text need the default font installed. The later tests use a
 * scratch folder with small or broken font files to pin down when the font is read and how its
 * failures are reported.
 */
#include "platform/image/screen_image.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include "platform/cp932.h"

namespace platform {

// GoogleTest finds this by argument-dependent lookup, so it has to stand in the namespace of Rgb
// and outside the unnamed one. The int{} conversions print the channels as numbers; a byte would
// come out as a character.
void PrintTo(const Rgb& c, std::ostream* os) {
  *os << "rgb(" << int{c.red} << "," << int{c.green} << "," << int{c.blue} << ")";
}

namespace {

// The text and graphics planes of one screen, at a dot mode's geometry.
struct Scene {
  ScreenModel screen;
  GraphicsPlane plane;
  DotGeometry cell;

  explicit Scene(int dot_mode = 2) : cell(dot_geometry(dot_mode)) {
    // The plane fits 80 x 25 cells exactly, so the imager's division gives back the same cell size
    // and left() and top() match its layout.
    plane.resize(SCREEN_COLUMNS * cell.cell_width, SCREEN_ROWS * cell.cell_height);
  }
  // The screen is fed CP932 bytes, while the tests spell their text and escape sequences in UTF-8.
  void write(std::string_view utf8) { screen.feed(utf8_to_cp932(utf8)); }
  void fill(std::uint8_t colour) {
    for (int y = 0; y < plane.height(); ++y) {
      for (int x = 0; x < plane.width(); ++x) plane.set(x, y, colour);
    }
  }
  // The top left dot of a text cell (1-based row and column).
  int left(int column) const { return (column - 1) * cell.cell_width; }
  int top(int row) const { return (row - 1) * cell.cell_height; }
};

RgbImage compose(Scene& s, ImageStyle style = ImageStyle::SCREEN,
                 std::optional<DotRect> crop = std::nullopt) {
  ScreenImager imager;
  ImageResult r = imager.compose(s.screen, s.plane, style, crop);
  // A fatal assertion needs a function returning void, so a failure is recorded here and the
  // caller goes on with the empty image.
  EXPECT_TRUE(r.ok()) << (r.error ? r.error->message : "");
  return r.image;
}

// A glyph's dots as the font file spells them, read here on its own.
std::vector<std::vector<bool>> font_dots(const std::string& code_point) {
  std::ifstream in(DEFAULT_FONT_PATH);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(code_point + ":", 0) != 0) continue;
    const std::string hex = line.substr(code_point.size() + 1);
    const std::size_t width = hex.size() / 4;  // 32 digits: 8 dots, 64: 16
    std::vector<std::vector<bool>> dots(16, std::vector<bool>(width));
    for (std::size_t y = 0; y < 16; ++y) {
      // Four dots make one hex digit, so a row takes 2 digits in a narrow glyph and 4 in a wide
      // one. Row 4 of a narrow glyph is the 2 digits from position 8.
      const unsigned long row = std::stoul(hex.substr(y * width / 4, width / 4), nullptr, 16);
      // The leftmost dot is the highest bit: for the row 18 (hex), x = 3 shifts by 8 - 1 - 3 = 4
      // and finds a lit dot.
      for (std::size_t x = 0; x < width; ++x) dots[y][x] = (row >> (width - 1 - x) & 1) != 0;
    }
    return dots;
  }
  ADD_FAILURE() << "no glyph " << code_point;
  return {};
}

constexpr Rgb GREEN_DOT{0, 205, 0};
constexpr Rgb WHITE{255, 255, 255};
constexpr Rgb BLACK{0, 0, 0};

int brightness(Rgb c) {
  return c.red + c.green + c.blue;
}

TEST(ScreenImage, GlyphDotsLieOverTheGraphicsAndTheRestShowsThrough) {
  // The default mode has 8 x 16 dot cells, so glyphs are drawn unscaled and can be compared dot by
  // dot with the font file.
  Scene s;
  s.fill(4);
  // The narrow letter takes column 5, and the double-byte one takes columns 7 and 8.
  s.write("\x1b[3;5HA\x1b[3;7Hあ");
  const RgbImage image = compose(s);
  ASSERT_EQ(image.width, 640);
  ASSERT_EQ(image.height, 400);
  struct Case {
    const char* code_point;
    int column;
  };
  for (const Case& c : {Case{"0041", 5}, Case{"3042", 7}}) {
    SCOPED_TRACE(c.code_point);
    const auto dots = font_dots(c.code_point);
    // Without this stop a missing glyph would leave the loops below with nothing to compare.
    ASSERT_FALSE(dots.empty());
    for (std::size_t y = 0; y < dots.size(); ++y) {
      for (std::size_t x = 0; x < dots[y].size(); ++x) {
        const Rgb seen =
            image.at(s.left(c.column) + static_cast<int>(x), s.top(3) + static_cast<int>(y));
        EXPECT_EQ(seen, dots[y][x] ? WHITE : GREEN_DOT) << x << "," << y;
      }
    }
  }
  // The cell after each character is untouched graphics.
  EXPECT_EQ(image.at(s.left(6), s.top(3) + 8), GREEN_DOT);
  EXPECT_EQ(image.at(s.left(9) + 3, s.top(3) + 8), GREEN_DOT);
}

TEST(ScreenImage, BlankCellsAreTransparentUnlessReversed) {
  Scene s;
  s.fill(2);
  // An ordinary space goes to column 1, a full-width one to columns 3 and 4, and a reversed space
  // to column 10. Columns 2 and 5 are not written at all and must look the same as the written
  // blanks.
  s.write("\x1b[1;1H \x1b[1;3H　\x1b[1;10H\x1b[7m \x1b[0m");
  const RgbImage image = compose(s);
  const Rgb red = graphics_colour(ImageStyle::SCREEN, 2);
  for (int column : {1, 2, 3, 4, 5}) {
    for (int y = 0; y < s.cell.cell_height; ++y) {
      EXPECT_EQ(image.at(s.left(column) + 3, y), red) << column << "," << y;
    }
  }
  EXPECT_EQ(image.at(s.left(10) + 3, 5), WHITE);
}

// Text colours by attribute, and reverse video: the cell filled in the text's
// colour, the glyph dark.
TEST(ScreenImage, TextColoursAndReverseVideo) {
  struct Case {
    const char* name;
    const char* escape;
    ImageStyle style;
    Rgb ink;
    Rgb glyph_in_reverse;
  };
  const Case cases[] = {
      {"normal", "", ImageStyle::SCREEN, {255, 255, 255}, {0, 0, 0}},
      {"yellow", "\x1b[33m", ImageStyle::SCREEN, {255, 255, 0}, {0, 0, 0}},
      {"blue", "\x1b[34m", ImageStyle::SCREEN, {92, 92, 255}, {0, 0, 0}},
      {"magenta", "\x1b[35m", ImageStyle::SCREEN, {255, 0, 255}, {0, 0, 0}},
      {"cyan", "\x1b[36m", ImageStyle::SCREEN, {0, 255, 255}, {0, 0, 0}},
      {"paper, normal", "", ImageStyle::PAPER, {0, 0, 0}, {255, 255, 255}},
      {"paper, yellow", "\x1b[33m", ImageStyle::PAPER, {0, 0, 0}, {255, 255, 255}},
  };
  const auto a = font_dots("0041");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s;
    // The same letter stands twice, plain in column 1 and reversed in column 2, so the two cells
    // must be exact opposites in ink and background.
    s.write(std::string("\x1b[2;1H") + c.escape + "A\x1b[7mA");
    const RgbImage image = compose(s, c.style);
    // Nothing was drawn on the plane, so the dots around the plain letter show colour 0 of the
    // style.
    const Rgb background = c.style == ImageStyle::SCREEN ? BLACK : WHITE;
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 8; ++x) {
        const bool lit = a[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)];
        EXPECT_EQ(image.at(x, s.top(2) + y), lit ? c.ink : background) << x << "," << y;
        EXPECT_EQ(image.at(s.left(2) + x, s.top(2) + y), lit ? c.glyph_in_reverse : c.ink)
            << x << "," << y;
      }
    }
  }
}

// The palette as the screen and the paper show it: the named hues, light
// versions brighter, and every drawn colour readable on white paper.
TEST(ScreenImage, PaletteOnScreenAndPaper) {
  Scene s;
  // The top row holds one dot of each plane colour, so x is the colour number in the checks below.
  for (int i = 0; i < 16; ++i) s.plane.set(i, 0, static_cast<std::uint8_t>(i));
  const RgbImage screen = compose(s);
  const RgbImage paper = compose(s, ImageStyle::PAPER);
  // Index order: black, blue, red, magenta, green, cyan, yellow, white.
  const bool has_red[] = {false, false, true, true, false, false, true, true};
  const bool has_green[] = {false, false, false, false, true, true, true, true};
  const bool has_blue[] = {false, true, false, true, false, true, false, true};
  for (int i = 1; i < 8; ++i) {
    SCOPED_TRACE(i);
    const Rgb c = screen.at(i, 0);
    // A channel above 150 counts as present, which checks the hue without fixing the exact shade.
    EXPECT_EQ(c.red > 150, has_red[i]);
    EXPECT_EQ(c.green > 150, has_green[i]);
    EXPECT_EQ(c.blue > 150, has_blue[i]);
    // Colour i + 8 is the light version of colour i.
    EXPECT_GT(brightness(screen.at(i + 8, 0)), brightness(c));
  }
  EXPECT_EQ(screen.at(0, 0), BLACK);
  EXPECT_EQ(paper.at(0, 0), WHITE);
  // The three channels must sum to less than 540, an average below 180 each. Colour 0 is left out
  // because it is the white of the paper.
  for (int i = 1; i < 16; ++i) EXPECT_LT(brightness(paper.at(i, 0)), 3 * 180) << i;
}

TEST(ScreenImage, GlyphsScaleToTheCellOfEachDotMode) {
  const auto a = font_dots("0041");
  for (int mode = 1; mode <= 5; ++mode) {
    SCOPED_TRACE(mode);
    Scene s(mode);
    s.write("\x1b[5;10HA");
    const RgbImage image = compose(s);
    ASSERT_EQ(image.width, s.plane.width());
    int lit = 0;
    // The scan covers the letter's cell and the eight around it, so a dot spilled over any edge is
    // caught.
    for (int y = s.top(4); y < s.top(7); ++y) {
      for (int x = s.left(9); x < s.left(12); ++x) {
        if (image.at(x, y) == BLACK) continue;
        ++lit;
        EXPECT_TRUE(x >= s.left(10) && x < s.left(11) && y >= s.top(5) && y < s.top(6))
            << x << "," << y;
      }
    }
    // Guards against passing with an empty cell, which would satisfy the position check above.
    EXPECT_GT(lit, 10);
    if (mode == 1) {  // 16 rows squeezed into 8: a dot where either row had one
      for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
          // Image row y covers font rows 2y and 2y + 1: row 3 is lit where row 6 or row 7 is.
          const bool expected = a[static_cast<std::size_t>(2 * y)][static_cast<std::size_t>(x)] ||
                                a[static_cast<std::size_t>(2 * y + 1)][static_cast<std::size_t>(x)];
          EXPECT_EQ(image.at(s.left(10) + x, s.top(5) + y) != Rgb{}, expected) << x << "," << y;
        }
      }
    }
  }
}

TEST(ScreenImage, CropTakesThePlaneDotsInsideBothCorners) {
  Scene s;
  s.plane.set(5, 7, 2);
  s.plane.set(639, 399, 4);
  ImageResult r =
      ScreenImager().compose(s.screen, s.plane, ImageStyle::SCREEN, DotRect{5, 7, 20, 30});
  ASSERT_TRUE(r.ok());
  // Columns 5 to 20 and rows 7 to 30 include both ends, which makes 16 x 24.
  EXPECT_EQ(r.image.width, 16);
  EXPECT_EQ(r.image.height, 24);
  EXPECT_EQ(r.image.at(0, 0), graphics_colour(ImageStyle::SCREEN, 2));

  r = ScreenImager().compose(s.screen, s.plane, ImageStyle::SCREEN, DotRect{600, 390, 900, 900});
  ASSERT_TRUE(r.ok());
  EXPECT_EQ(r.image.width, 40);
  EXPECT_EQ(r.image.height, 10);
  // The last dot of the clipped crop is plane dot (639, 399), since 600 + 39 = 639 and 390 + 9 =
  // 399.
  EXPECT_EQ(r.image.at(39, 9), graphics_colour(ImageStyle::SCREEN, 4));

  // One rectangle lies right of the plane, one above it, and one has its left edge past its right
  // edge.
  for (DotRect outside : {DotRect{640, 0, 700, 10}, DotRect{0, -20, 10, -1}, DotRect{9, 0, 8, 5}}) {
    r = ScreenImager().compose(s.screen, s.plane, ImageStyle::SCREEN, outside);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, ImageError::EMPTY_CROP);
  }
}

// Composed as palette indices, every screen is the same picture: the same
// size, each dot's palette colour its RGB dot, and the same errors.
TEST(ScreenImage, IndexedImageShowsTheSamePicture) {
  struct Case {
    const char* name;
    int dot_mode;
    ImageStyle style;
    std::optional<DotRect> crop;
  };
  const Case cases[] = {
      {"8 dots, screen", 1, ImageStyle::SCREEN, std::nullopt},
      {"default, paper", 2, ImageStyle::PAPER, std::nullopt},
      {"30 dots, paper, cropped", 5, ImageStyle::PAPER, DotRect{3, 20, 700, 600}},
      {"default, screen, crop past the plane", 2, ImageStyle::SCREEN, DotRect{600, 390, 900, 900}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Scene s(c.dot_mode);
    for (int y = 0; y < s.plane.height(); ++y) {
      // Every fifth dot is set, shifted by one from row to row, and the values run through all
      // sixteen colours. The dots between stay 0, so text falls on a mixed background.
      for (int x = y % 5; x < s.plane.width(); x += 5) {
        s.plane.set(x, y, static_cast<std::uint8_t>((x / 8 + y) % 16));
      }
    }
    // The text mixes coloured, reversed, wide and narrow characters, and ends in a reversed space
    // that fills a cell without a glyph.
    s.write("\x1b[1;1H\x1b[33m黄色\x1b[7m反転\x1b[0m A \x1b[3;70H\x1b[36mcyan\x1b[7m ");
    ScreenImager imager;
    const ImageResult rgb = imager.compose(s.screen, s.plane, c.style, c.crop);
    const IndexedResult indexed = imager.compose_indexed(s.screen, s.plane, c.style, c.crop);
    ASSERT_TRUE(rgb.ok() && indexed.ok());
    ASSERT_EQ(indexed.image.width, rgb.image.width);
    ASSERT_EQ(indexed.image.height, rgb.image.height);
    int wrong = 0;
    for (int y = 0; y < rgb.image.height; ++y) {
      for (int x = 0; x < rgb.image.width; ++x) {
        const std::uint8_t i = indexed.image.at(x, y);
        // An index outside the palette would make the lookup below invalid, so it ends the test at
        // once.
        ASSERT_LT(i, indexed.image.palette.size());
        // Mismatches are counted, so that one wrong colour does not print a failure for thousands
        // of dots.
        if (indexed.image.palette[i] != rgb.image.at(x, y)) ++wrong;
      }
    }
    EXPECT_EQ(wrong, 0);
  }
  Scene s;
  EXPECT_EQ(ScreenImager()
                .compose_indexed(s.screen, s.plane, ImageStyle::PAPER, DotRect{640, 0, 700, 10})
                .error->kind,
            ImageError::EMPTY_CROP);
  // 70 dots over 80 columns and 20 over 25 rows both give cells of size 0.
  s.plane.resize(70, 20);
  EXPECT_EQ(ScreenImager().compose_indexed(s.screen, s.plane, ImageStyle::PAPER).error->kind,
            ImageError::NO_PLANE);
}

// A scratch folder removed after the test.
class ScratchFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep tests running at the same time out of each
    // other's folders.
    folder_ = std::filesystem::temp_directory_path() /
              ("tov-image-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

 private:
  std::filesystem::path folder_;
};

using ScreenImageFont = ScratchFolder;

// Whatever stands at the font's path, the image is made at once or refused:
// a FIFO without a writer is not waited for, and a file that gives no glyph at
// all, or is larger than any font, is no font.
TEST_F(ScreenImageFont, MissingOrUnreadableFontIsAnErrorNamingTheFile) {
  Scene s;
  s.write("A");
  std::ofstream(path("empty.hex")).flush();
  std::ofstream(path("text.hex")) << "not a font\n0041:no glyph\n";
  std::filesystem::create_directory(path("folder.hex"));
  // The glyph line itself is well formed, so only the size, stretched to 65 MiB on the next line,
  // can be the reason for refusing this file.
  std::ofstream(path("huge.hex")) << "0041:0000000018242442427E424242420000\n";
  std::filesystem::resize_file(path("huge.hex"), std::uintmax_t{65} << 20);  // sparse
  const std::string fifo = path("fifo.hex");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // Should the FIFO be waited for, a writer comes after two seconds (at once
  // when the cases are done).
  std::atomic<bool> done = false;
  // The future's destructor waits for the writer, which is why `done` is declared before it and
  // outlives it. 200 sleeps of 10 ms make the two seconds.
  const auto writer = std::async(std::launch::async, [&] {
    for (int i = 0; i < 200 && !done; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // Opened without blocking, a FIFO that has no reader fails at once, so the writer cannot hang
    // in its turn.
    const int fd = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    if (fd >= 0) ::close(fd);
  });
  // path("") names the scratch folder itself, so a folder is tried both with and without a
  // file-like name.
  for (const std::string& font : {path("none.hex"), path(""), path("empty.hex"), path("text.hex"),
                                  path("folder.hex"), path("huge.hex"), fifo}) {
    SCOPED_TRACE(font);
    ScreenImager imager(font);
    const auto start = std::chrono::steady_clock::now();
    const ImageResult r = imager.compose(s.screen, s.plane, ImageStyle::SCREEN);
    // The limit is well below the writer's two seconds, so an open that waited for it would be
    // noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(r.image.width, 0);
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error->kind, ImageError::FONT_UNAVAILABLE);
    EXPECT_NE(r.error->message.find(font), std::string::npos) << r.error->message;
    // The same imager has to recover: the failed attempt must not leave the letter recorded as
    // missing from the next font.
    imager.set_font_path(DEFAULT_FONT_PATH);
    EXPECT_TRUE(imager.compose(s.screen, s.plane, ImageStyle::SCREEN).ok());
  }
  done = true;
  // A screen without text needs no font.
  Scene graphics_only;
  graphics_only.plane.set(1, 1, 3);
  // The path names no file, so success shows that no attempt to open it was made.
  EXPECT_TRUE(ScreenImager(path("none.hex"))
                  .compose(graphics_only.screen, graphics_only.plane, ImageStyle::SCREEN)
                  .ok());
}

// The font is read a piece at a time: a glyph line cut between two pieces
// is still whole.
TEST_F(ScreenImageFont, AGlyphLineAcrossTwoReadsIsWhole) {
  const std::string font = path("long.hex");
  {
    std::ofstream out(font);
    const std::string filler(99, 'x');
    for (int i = 0; i < 655; ++i) out << filler << '\n';  // 65500 bytes
    // The code, colon and 32 digits are 37 bytes: 65500 + 37 = 65537. A read of 65536 bytes would
    // end just before the last digit, and with no line end after it the final line must still
    // count.
    out << "0041:0000000018242442427E424242420000";       // to byte 65537, no line end
  }
  Scene s;
  s.write("A");
  const ImageResult r = ScreenImager(font).compose(s.screen, s.plane, ImageStyle::SCREEN);
  ASSERT_TRUE(r.ok()) << r.error->message;
  int dots = 0;
  for (int y = 0; y < 16; ++y) {
    for (int x = s.left(1); x < s.left(2); ++x) dots += r.image.at(x, y) != BLACK;
  }
  // The letter's rows hold 2 + 2 + 2 + 2 + 2 + 6 + 2 + 2 + 2 + 2 = 24 lit dots. A lost line would
  // leave the cell empty.
  EXPECT_EQ(dots, 24);
}

// The font is opened only when an image needs a glyph, and read again only
// for glyphs not asked for before; a malformed glyph line counts as no glyph.
TEST_F(ScreenImageFont, ReadsTheFontLazilyAndOnlyForNewGlyphs) {
  const std::string font = path("small.hex");
  ScreenImager imager(font);  // before the file exists
  {
    std::ofstream out(font);
    // Three lines test three forms: a plain one, a wide glyph with a carriage return before the
    // line end, and one with 31 digits, a digit short.
    out << "0041:0000000018242442427E424242420000\n"
           "3042:00000100010001601F800200022003F806240A421282210222041C0800300000\r\n"
           "0042:0000000018242442427E42424242000\n";
  }
  Scene s;
  s.write("AあB");
  const auto dots_in_cell = [&s](const RgbImage& image, int column) {
    int dots = 0;
    for (int y = 0; y < 16; ++y) {
      for (int x = s.left(column); x < s.left(column + 1); ++x) dots += image.at(x, y) != BLACK;
    }
    return dots;
  };
  ASSERT_TRUE(imager.compose(s.screen, s.plane, ImageStyle::SCREEN).ok());
  // With the file gone, the next image can succeed only from glyphs kept in memory. That includes
  // the answer that B and the replacement character have none, or they would be looked for again.
  std::filesystem::remove(font);
  const ImageResult again = imager.compose(s.screen, s.plane, ImageStyle::SCREEN);
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(dots_in_cell(again.image, 1), 24);  // the A of the file
  // The wide character covers columns 2 and 3, so its dots are counted over both.
  EXPECT_GT(dots_in_cell(again.image, 2) + dots_in_cell(again.image, 3), 30);
  EXPECT_EQ(dots_in_cell(again.image, 4), 0);  // no B, and no replacement glyph
  // C was not asked for before, so the imager has to go back to the file, which no longer exists.
  s.write("C");
  const ImageResult more = imager.compose(s.screen, s.plane, ImageStyle::SCREEN);
  ASSERT_FALSE(more.ok());
  EXPECT_EQ(more.error->kind, ImageError::FONT_UNAVAILABLE);
}

TEST(ScreenImage, PlaneWithoutRoomForTheTextIsAnError) {
  ScreenModel screen;
  // A plane that was not resized has no room for the cells. The imager must report this before it
  // divides dots among them or opens the font.
  GraphicsPlane plane;
  const ImageResult r = ScreenImager().compose(screen, plane, ImageStyle::SCREEN);
  ASSERT_FALSE(r.ok());
  EXPECT_EQ(r.error->kind, ImageError::NO_PLANE);
}

}  // namespace
}  // namespace platform

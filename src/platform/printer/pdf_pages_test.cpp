/*
 * Turns drawn pictures into PDF documents and judges the result with the poppler tools rather than
 * by reading the bytes. Each picture is drawn twice at once, as a kept page that goes into the
 * document and as plain RGB dots that stay behind as the expected result. The document is written
 * to a scratch file, its page count and paper size are queried, and each sheet is rendered and
 * compared with those dots.
 */
#include "platform/printer/pdf_pages.h"

#include <gtest/gtest.h>

#include <fstream>

#include "harness/page_files.h"
#include "harness/pdf_sheets.h"
#include "harness/shell.h"

namespace {

using platform::PaperSize;
using platform::RgbImage;

constexpr int DPI = 150;
// In hundredths of a millimetre: 21590 is 8.5 inches, or 612 points.
constexpr PaperSize LETTER{21590, 27940};

// A page kept for the document, and the dots it shows.
struct Picture {
  platform::KeptPage page;
  RgbImage dots;
};

// Dots of many colours in a pattern that smoothing or a shift of one dot
// would change: a checkerboard of single white dots beside bands of up to
// `bands` other colours.
Picture pattern(int width, int height, int bands = 255) {
  platform::IndexedImage indexed = platform::IndexedImage::blank(width, height);
  // White and 255 bands make 256 colours, so the palette must start empty to hold them all. The
  // loop sets every dot anew.
  indexed.palette.clear();
  RgbImage dots = RgbImage::blank(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // With 255 bands, x = 0, y = 1 gives 1024 % 255 = 4, so the dot is {4, 0, 255}. Green stays
      // 0, so no band can equal white.
      const int band = (x * 37 + y * 1024) % bands;
      const platform::Rgb colour = (x + y) % 2 == 0
                                       ? platform::Rgb{255, 255, 255}
                                       : platform::Rgb{static_cast<std::uint8_t>(band), 0, 255};
      indexed.set(x, y, indexed.colour(colour));
      dots.set(x, y, colour);
    }
  }
  return {platform::keep_page(std::move(indexed)), std::move(dots)};
}

std::vector<platform::KeptPage> kept(const std::vector<Picture>& pictures) {
  std::vector<platform::KeptPage> pages;
  for (const Picture& picture : pictures) pages.push_back(picture.page);
  return pages;
}

class PdfPages : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!harness::installed("pdftoppm") || !harness::installed("pdfinfo")) {
      GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps)";
    }
  }
  std::filesystem::path write(const std::string& bytes) const {
    const std::filesystem::path path = scratch_.path() / "pages.pdf";
    // The temporary stream closes at the end of this statement, so the file is complete before a
    // tool opens it. Each case overwrites the last.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  harness::ScratchDirectory scratch_;
};

TEST_F(PdfPages, EachPageShowsItsPictureCentredWithinTheMarginsAndItsDotsSharp) {
  struct Case {
    const char* name;
    PaperSize paper;
    const char* size;
    std::vector<Picture> pages;
  };
  // One, three and fifteen bands plus white give 2, 4 and 16 colours. At 1, 2 and 4 bits a dot,
  // those rows take 31, 42 and 92 bits.
  const Case cases[] = {
      {"a wide picture on A4", platform::PAPER_A4, "595.276 x 841.89 pts (A4)", {pattern(97, 41)}},
      {"a tall picture on Letter", LETTER, "612 x 792 pts (letter)", {pattern(23, 71)}},
      {"three pictures on three sheets",
       platform::PAPER_A4,
       "595.276 x 841.89 pts (A4)",
       {pattern(64, 40), pattern(31, 31), pattern(80, 25)}},
      {"two, four and sixteen colours, rows not ending on a byte",
       platform::PAPER_A4,
       "595.276 x 841.89 pts (A4)",
       {pattern(31, 31, 1), pattern(21, 13, 3), pattern(23, 71, 15)}},
      {"as many colours as a palette holds", LETTER, "612 x 792 pts (letter)", {pattern(128, 64)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> bytes = platform::pdf_document(kept(c.pages), c.paper);
    // Stops the test here, since the next line dereferences the result.
    ASSERT_TRUE(bytes.has_value());
    const std::filesystem::path pdf = write(*bytes);
    EXPECT_EQ(harness::pdf_info(pdf, "Pages"), std::to_string(c.pages.size()));
    EXPECT_EQ(harness::pdf_info(pdf, "Page size"), c.size);
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      const RgbImage sheet =
          harness::render_page(pdf, static_cast<int>(i) + 1, DPI, scratch_.path());
      // No tolerance: a single differing dot fails the page.
      EXPECT_EQ(harness::differing_dots(sheet, c.pages[i].dots, DPI), 0) << "page " << i + 1;
    }
  }
}

TEST_F(PdfPages, NoDocumentWithoutAPictureOrRoomForOne) {
  EXPECT_FALSE(platform::pdf_document({}, platform::PAPER_A4));
  EXPECT_FALSE(platform::pdf_document({platform::KeptPage{}}, platform::PAPER_A4));
  // The paper is 20 mm wide, so even a picture of 4 by 4 dots is refused.
  EXPECT_FALSE(platform::pdf_document(kept({pattern(4, 4)}), PaperSize{2000, 29700}));
}

}  // namespace

/*
 * Checks the PDF by having poppler's tools read it back. Each case draws patterned pictures, keeps
 * them as pages, writes the document to a scratch directory, then compares page count, sheet size
 * and every rendered sheet with the source picture. Input that cannot make a document is tested
 * apart, without a file.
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
constexpr PaperSize LETTER{21590, 27940};

// Dots of many colours in a pattern that smoothing or a shift of one dot
// would change: a checkerboard of single white dots beside bands of up to
// `bands` other colours. Beyond 256 bands the rows differ too.
RgbImage pattern(int width, int height, int bands = 256) {
  RgbImage image = RgbImage::blank(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const bool dot = (x + y) % 2 == 0;
      // 1024 is a multiple of 256, so with 256 bands the row adds nothing, while with 400 each row
      // moves the bands on by 224.
      const int band = (x * 37 + y * 1024) % bands;
      // Green separates bands that share a red level: band 44 is (44, 0, 255) and band 300 is (44,
      // 128, 255). It stays below 255 for the band counts used here, so no band is mistaken for a
      // white dot.
      const platform::Rgb colour{static_cast<std::uint8_t>(band % 256),
                                 static_cast<std::uint8_t>(band / 256 * 128), 255};
      image.set(x, y, dot ? platform::Rgb{255, 255, 255} : colour);
    }
  }
  return image;
}

std::vector<platform::KeptPage> kept(const std::vector<RgbImage>& images) {
  std::vector<platform::KeptPage> pages;
  for (const RgbImage& image : images) pages.push_back(platform::keep_page(image));
  return pages;
}

class PdfPages : public ::testing::Test {
 protected:
  // A skip in SetUp keeps the test body from running, so the tests of this fixture are skipped,
  // not failed, where the tools are absent.
  void SetUp() override {
    if (!harness::installed("pdftoppm") || !harness::installed("pdfinfo")) {
      GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps)";
    }
  }
  std::filesystem::path write(const std::string& bytes) const {
    const std::filesystem::path path = scratch_.path() / "pages.pdf";
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // path is handed to another program. Each call overwrites the last document.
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
    std::vector<RgbImage> pages;
  };
  // White adds one colour to the bands, so 1, 3 and 15 bands make 2, 4 and 16 colours. At 2 bits a
  // dot, a row of 21 dots is 42 bits, which ends two bits into its sixth byte.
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
      {"more colours than a palette holds",
       LETTER,
       "612 x 792 pts (letter)",
       {pattern(97, 41, 400)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<std::string> bytes = platform::pdf_document(kept(c.pages), c.paper);
    ASSERT_TRUE(bytes.has_value());
    const std::filesystem::path pdf = write(*bytes);
    EXPECT_EQ(harness::pdf_info(pdf, "Pages"), std::to_string(c.pages.size()));
    EXPECT_EQ(harness::pdf_info(pdf, "Page size"), c.size);
    for (std::size_t i = 0; i < c.pages.size(); ++i) {
      // Sheets are numbered from 1 for the renderer, pictures from 0.
      const RgbImage sheet =
          harness::render_page(pdf, static_cast<int>(i) + 1, DPI, scratch_.path());
      EXPECT_EQ(harness::differing_dots(sheet, c.pages[i], DPI), 0) << "page " << i + 1;
    }
  }
}

TEST_F(PdfPages, NoDocumentWithoutAPictureOrRoomForOne) {
  EXPECT_FALSE(platform::pdf_document({}, platform::PAPER_A4));
  EXPECT_FALSE(platform::pdf_document(kept({RgbImage{}}), platform::PAPER_A4));
  // 2000 is exactly twice PAPER_MARGIN, the widest sheet that must still be refused.
  EXPECT_FALSE(platform::pdf_document(kept({pattern(4, 4)}), PaperSize{2000, 29700}));
}

}  // namespace

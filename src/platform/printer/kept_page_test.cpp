#include "platform/printer/kept_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using platform::KeptPage;
using platform::Rgb;
using platform::RgbImage;

// A picture of exactly `colours` colours, each next to different ones.
RgbImage picture(int width, int height, int colours) {
  RgbImage image = RgbImage::blank(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int i = (x * 7 + y * 3) % colours;
      image.set(x, y,
                {static_cast<std::uint8_t>(i % 256), static_cast<std::uint8_t>(i / 256 * 90 + 5),
                 static_cast<std::uint8_t>(i * 13 % 256)});
    }
  }
  return image;
}

TEST(KeptPage, GivesBackEveryDotWithTheFewestBitsItsColoursNeed) {
  struct Case {
    const char* name;
    int width;
    int height;
    int colours;
    int bits;  // 0: three bytes a dot
  };
  const Case cases[] = {
      {"one colour", 5, 3, 1, 1},          {"two colours, rows ending within a byte", 31, 5, 2, 1},
      {"three colours", 9, 4, 3, 2},       {"sixteen colours", 33, 7, 16, 4},
      {"seventeen colours", 33, 7, 17, 8}, {"256 colours", 40, 40, 256, 8},
      {"257 colours", 40, 40, 257, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbImage image = picture(c.width, c.height, c.colours);
    const KeptPage page = platform::keep_page(image);
    EXPECT_EQ(page.palette.size(), c.bits == 0 ? 0U : static_cast<std::size_t>(c.colours));
    if (c.bits != 0) {
      EXPECT_EQ(page.bits, c.bits);
    }
    const RgbImage back = platform::page_image(page);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.pixels, image.pixels);
  }
}

// A page kept from palette indices is the page kept from the same dots in
// RGB: the same palette, in the order met, the same bits and bytes, whatever
// the indexed palette held that no dot uses, or twice.
TEST(KeptPage, FromPaletteIndicesItIsThePageOfTheSameDots) {
  struct Case {
    const char* name;
    int colours;             // the dots' own
    std::vector<Rgb> extra;  // palette entries no dot uses, or a used colour again
  };
  const Case cases[] = {
      {"two colours", 2, {}},
      {"sixteen, one unused entry and one twice", 16, {{200, 1, 2}, {0, 5, 0}}},
      {"seventeen colours", 17, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const RgbImage rgb = picture(37, 9, c.colours);
    platform::IndexedImage indexed = platform::IndexedImage::blank(rgb.width, rgb.height);
    indexed.palette = c.extra;
    for (int y = 0; y < rgb.height; ++y) {
      for (int x = 0; x < rgb.width; ++x) {
        const Rgb dot = rgb.at(x, y);
        const auto found = std::find(indexed.palette.rbegin(), indexed.palette.rend(), dot);
        indexed.set(x, y,
                    found != indexed.palette.rend()
                        ? static_cast<std::uint8_t>(indexed.palette.rend() - found - 1)
                        : indexed.colour(dot));
      }
    }
    const KeptPage from_rgb = platform::keep_page(rgb);
    const KeptPage from_indices = platform::keep_page(indexed);
    EXPECT_EQ(from_indices.width, from_rgb.width);
    EXPECT_EQ(from_indices.height, from_rgb.height);
    EXPECT_EQ(from_indices.palette, from_rgb.palette);
    EXPECT_EQ(from_indices.bits, from_rgb.bits);
    EXPECT_EQ(from_indices.deflated, from_rgb.deflated);
  }
}

// What cannot be a page gives no image rather than dots from elsewhere.
TEST(KeptPage, DataThatDoNotHoldThePageGiveNoImage) {
  const KeptPage six = platform::keep_page(picture(12, 6, 6));
  KeptPage truncated = six;
  truncated.deflated.resize(truncated.deflated.size() / 2);
  KeptPage too_few_colours = six;
  too_few_colours.palette.resize(4);
  KeptPage taller = six;
  ++taller.height;
  KeptPage odd_bits = six;
  odd_bits.bits = 3;
  for (const KeptPage& page : {truncated, too_few_colours, taller, odd_bits, KeptPage{}}) {
    EXPECT_TRUE(platform::page_image(page).pixels.empty());
  }
  EXPECT_TRUE(platform::keep_page(RgbImage{2, 2, {1, 2, 3}}).deflated.empty());
}

}  // namespace

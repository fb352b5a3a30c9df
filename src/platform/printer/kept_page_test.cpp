/*
 * Checks that a page compressed by keep_page comes back from page_image dot for dot, with no more
 * palette entries or bits than its dots need. The expected colours come from dots_of, which reads
 * the source image directly, and are compared as colours because keep_page may renumber the
 * indices. The last test alters one field in each of several copies of a good page and expects no
 * image from them.
 */
#include "platform/printer/kept_page.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::IndexedImage;
using platform::KeptPage;
using platform::Rgb;
using platform::RgbImage;

// A picture of exactly `colours` colours, each dot next to different ones.
IndexedImage picture(int width, int height, int colours) {
  IndexedImage image = IndexedImage::blank(width, height);
  image.palette.clear();
  for (int i = 0; i < colours; ++i) {
    // Red alone keeps the entries distinct up to 256 colours; i * 13 wraps past a byte from i =
    // 20.
    image.palette.push_back({static_cast<std::uint8_t>(i), 5, static_cast<std::uint8_t>(i * 13)});
  }
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      image.set(x, y, static_cast<IndexedImage::Colour>((x * 7 + y * 3) % colours));
    }
  }
  return image;
}

// The colours of the picture's dots.
RgbImage dots_of(const IndexedImage& image) {
  RgbImage rgb = RgbImage::blank(image.width, image.height);
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const std::size_t index = image.at(x, y);
      rgb.set(x, y, index < image.palette.size() ? image.palette[index] : Rgb{});
    }
  }
  return rgb;
}

TEST(KeptPage, GivesBackEveryDotWithTheFewestBitsItsColoursNeed) {
  struct Case {
    const char* name;
    int width;
    int height;
    int colours;
    int bits;
  };
  // Each case sits at an edge of the bit depths: 16 colours still fit 4 bits, while the 17th needs
  // 8. The widths leave spare bits at the row's end, as with 31 dots of 1 bit in 4 bytes or 33
  // dots of 4 bits in 17.
  const Case cases[] = {
      {"one colour", 5, 3, 1, 1},          {"two colours, rows ending within a byte", 31, 5, 2, 1},
      {"three colours", 9, 4, 3, 2},       {"sixteen colours", 33, 7, 16, 4},
      {"seventeen colours", 33, 7, 17, 8}, {"256 colours", 40, 40, 256, 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IndexedImage image = picture(c.width, c.height, c.colours);
    const KeptPage page = platform::keep_page(image);
    EXPECT_EQ(page.palette.size(), static_cast<std::size_t>(c.colours));
    EXPECT_EQ(page.bits, c.bits);
    const RgbImage back = platform::page_image(page);
    EXPECT_EQ(back.width, c.width);
    EXPECT_EQ(back.height, c.height);
    EXPECT_EQ(back.pixels, dots_of(image).pixels);
  }
}

// Entries no dot uses and a colour given twice are left out, and a dot past
// the palette is black: the bits are those of the colours the dots show.
TEST(KeptPage, ThePaletteHoldsTheColoursTheDotsShowOnceEachInTheOrderMet) {
  const Rgb red{255, 0, 0};
  const Rgb blue{0, 0, 255};
  const Rgb unused{9, 9, 9};
  struct Case {
    const char* name;
    std::vector<Rgb> palette;
    std::vector<std::uint8_t> dots;
    std::vector<Rgb> kept;
    int bits;
  };
  // In the first case dot index 3 comes first, so blue leads the kept palette although red stands
  // before it in the source. In the last, index 7 adds black as a third colour, which takes the
  // depth from 1 bit to 2.
  const Case cases[] = {
      {"unused entries", {unused, red, unused, blue, unused}, {3, 1, 3, 3}, {blue, red}, 1},
      {"a colour twice", {red, blue, red}, {2, 0, 1, 2}, {red, blue}, 1},
      {"a dot past the palette", {red, blue}, {1, 0, 7, 1}, {blue, red, Rgb{}}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const IndexedImage image{static_cast<int>(c.dots.size()), 1, c.dots, c.palette};
    const KeptPage page = platform::keep_page(image);
    EXPECT_EQ(page.palette, c.kept);
    EXPECT_EQ(page.bits, c.bits);
    EXPECT_EQ(platform::page_image(page).pixels, dots_of(image).pixels);
  }
}

// What cannot be a page gives no image rather than dots from elsewhere.
TEST(KeptPage, DataThatDoNotHoldThePageGiveNoImage) {
  // Six colours take 4 bits, so the palette cut to four leaves indices 4 and 5 without a colour,
  // and the added height asks for a seventh row the stream lacks.
  const KeptPage six = platform::keep_page(picture(12, 6, 6));
  KeptPage truncated = six;
  truncated.deflated.resize(truncated.deflated.size() / 2);
  KeptPage too_few_colours = six;
  too_few_colours.palette.resize(4);
  KeptPage no_colours = six;
  no_colours.palette.clear();
  KeptPage taller = six;
  ++taller.height;
  KeptPage odd_bits = six;
  odd_bits.bits = 3;
  for (const KeptPage& page :
       {truncated, too_few_colours, no_colours, taller, odd_bits, KeptPage{}}) {
    EXPECT_TRUE(platform::page_image(page).pixels.empty());
  }
  // Three dots cannot fill a 2 by 2 image, so nothing is compressed.
  EXPECT_TRUE(platform::keep_page(IndexedImage{2, 2, {1, 2, 3}, {}}).deflated.empty());
}

}  // namespace

/*
 * Keeps the pixels in one row-major byte array, where blank(), at() and set() share one offset
 * rule and the last two check bounds before using it.
 */
#include "platform/image/rgb_image.h"

#include <algorithm>

namespace platform {
namespace {

constexpr std::size_t BYTES_PER_PIXEL = 3;

// Dot (2, 1) of a 3 x 2 image starts at byte (1 * 3 + 2) * 3 = 15.
std::size_t offset_of(const RgbImage& image, int x, int y) {
  return (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
          static_cast<std::size_t>(x)) *
         BYTES_PER_PIXEL;
}

bool inside(const RgbImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

}  // namespace

RgbImage RgbImage::blank(int width, int height) {
  RgbImage image;
  image.width = std::max(0, width);
  image.height = std::max(0, height);
  // The offset of the row just past the last is the whole image's byte count: 640 x 400 gives
  // 768000.
  image.pixels.assign(offset_of(image, 0, image.height), 0);
  return image;
}

Rgb RgbImage::at(int x, int y) const {
  if (!inside(*this, x, y)) return {};
  const std::size_t i = offset_of(*this, x, y);
  return {pixels[i], pixels[i + 1], pixels[i + 2]};
}

void RgbImage::set(int x, int y, Rgb colour) {
  if (!inside(*this, x, y)) return;
  const std::size_t i = offset_of(*this, x, y);
  pixels[i] = colour.red;
  pixels[i + 1] = colour.green;
  pixels[i + 2] = colour.blue;
}

}  // namespace platform

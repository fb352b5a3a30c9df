/*
 * Turns dot coordinates into row-major offsets behind one bounds check, and grows a palette as
 * colours are asked for, so a caller takes an index from colour() before handing it to set().
 */
#include "platform/image/indexed_image.h"

#include <algorithm>

namespace platform {
namespace {

bool inside(const IndexedImage& image, int x, int y) {
  return x >= 0 && y >= 0 && x < image.width && y < image.height;
}

std::size_t offset_of(const IndexedImage& image, int x, int y) {
  return static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width) +
         static_cast<std::size_t>(x);
}

}  // namespace

IndexedImage IndexedImage::blank(int width, int height) {
  // Negative sizes become 0. The palette starts with one entry, so the zeroed indices already
  // refer to a colour.
  const int w = std::max(0, width);
  const int h = std::max(0, height);
  return {w,
          h,
          std::vector<std::uint8_t>(static_cast<std::size_t>(w) * static_cast<std::size_t>(h)),
          {Rgb{}}};
}

IndexedImage::Colour IndexedImage::colour(Rgb rgb) {
  const auto found = std::find(palette.begin(), palette.end(), rgb);
  if (found != palette.end()) return static_cast<Colour>(found - palette.begin());
  // At 256 entries nothing is added and the result is 255, the largest index a byte holds.
  if (palette.size() < MOST_COLOURS) palette.push_back(rgb);
  return static_cast<Colour>(palette.size() - 1);
}

IndexedImage::Colour IndexedImage::at(int x, int y) const {
  return inside(*this, x, y) ? indices[offset_of(*this, x, y)] : Colour{0};
}

void IndexedImage::set(int x, int y, Colour colour) {
  if (inside(*this, x, y)) indices[offset_of(*this, x, y)] = colour;
}

}  // namespace platform

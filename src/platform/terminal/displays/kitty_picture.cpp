/*
 * Turns the palette indices of a plane into a PNG, and the PNG into the escape commands that carry
 * it. plane_png packs the rows through plane_scanlines, deflates them and adds the palette;
 * KittyPictures::png decides whether the plane is reduced first and keeps the last result with the
 * inputs it came from. append_kitty_picture then encodes the bytes as base64 and cuts them into
 * chunks. lit_dot_rows finds how many rows are worth drawing.
 */
#include "platform/terminal/displays/kitty_picture.h"

#include <algorithm>
#include <array>
#include <span>

#include "platform/graphics/palette.h"
#include "platform/terminal/displays/paletted_png.h"
#include "platform/terminal/displays/plane_reduction.h"

namespace platform {
namespace {

// Below the non-default cell backgrounds, which lie at -1073741824, or just
// over them.
constexpr std::string_view UNDER_CELL_BACKGROUNDS = "-1073741825";
constexpr std::string_view OVER_CELL_BACKGROUNDS = "-1073741824";
// Base64 bytes in one command at most; a multiple of 4.
constexpr std::size_t CHUNK = 4096;
constexpr int PALETTE_SIZE = 16;
// libdeflate's levels (doc/performance.md has the table of the candidates weighed):
// 9 while the image data is small, as a chart's at the default dot mode is,
// and 8 above, which takes half the time for 4 % more bytes.
constexpr std::size_t SMALL_IMAGE_DATA = 128 * 1024;
constexpr int SMALL_DEFLATE_LEVEL = 9;
constexpr int LARGE_DEFLATE_LEVEL = 8;

void append_base64(std::string& out, std::string_view bytes) {
  static constexpr char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  // Goes through unsigned char because a negative char would be sign-extended and its high bits
  // would overwrite the neighbouring bytes in the 24-bit group.
  const auto byte = [&bytes](std::size_t k) -> unsigned {
    return static_cast<unsigned char>(bytes[k]);
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(DIGITS[v >> shift & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return;
  const unsigned v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0U);
  out.push_back(DIGITS[v >> 18 & 63]);
  out.push_back(DIGITS[v >> 12 & 63]);
  // One byte left over gives two digits and "==", two bytes give three digits and "=", so the
  // length stays a multiple of 4.
  out.push_back(rest == 2 ? DIGITS[v >> 6 & 63] : '=');
  out.push_back('=');
}

void append_key(std::string& out, char key, int value) {
  out.push_back(',');
  out.push_back(key);
  out.push_back('=');
  out += std::to_string(value);
}

}  // namespace

std::string plane_scanlines(const GraphicsPlane& plane, int dot_rows) {
  const auto width = static_cast<std::size_t>(std::max(plane.width(), 0));
  const auto height = static_cast<std::size_t>(std::clamp(dot_rows, 0, plane.height()));
  const std::size_t row_bytes = 1 + (width + 1) / 2;  // the filter type first: 0, none
  // Starts as zeros, which already sets the filter type of each row. A width of 7 takes 1 + 4 = 5
  // bytes a row.
  std::string out(row_bytes * height, '\0');
  // Two dots a byte, the left one in the high half, as the palette reads them.
  const std::span<const std::uint8_t> dots = plane.dots();
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* row = dots.data() + y * width;
    char* packed = out.data() + y * row_bytes + 1;
    for (std::size_t x = 0; x < width; x += 2) {
      // An odd width leaves the low half of the last byte 0. Indices are cut to four bits here and
      // in plane_png's search for the highest one; the two must agree, or a dot could point past
      // the palette.
      const unsigned right = x + 1 < width ? row[x + 1] & 15U : 0U;
      *packed++ = static_cast<char>((row[x] & 15U) << 4 | right);
    }
  }
  return out;
}

int lit_dot_rows(const GraphicsPlane& plane, int cell_height) {
  const std::span<const std::uint8_t> dots = plane.dots();
  // Searches from the end, so the first hit is the last lit dot. With rows of 5 dots and cells 4
  // high, a hit at index 24 is in row 4, and (4 / 4 + 1) * 4 gives 8 rows.
  const auto last = std::find_if(dots.rbegin(), dots.rend(), [](std::uint8_t d) { return d != 0; });
  if (last == dots.rend() || plane.width() <= 0 || cell_height <= 0) return 0;
  const auto y = static_cast<int>(static_cast<std::size_t>(dots.rend() - last - 1) /
                                  static_cast<std::size_t>(plane.width()));
  return std::min((y / cell_height + 1) * cell_height, plane.height());
}

std::string plane_png(const GraphicsPlane& plane, int dot_rows) {
  const int height = std::clamp(dot_rows, 0, plane.height());
  if (plane.width() <= 0 || height <= 0) return {};
  const std::span<const std::uint8_t> dots = plane.dots().first(
      static_cast<std::size_t>(plane.width()) * static_cast<std::size_t>(height));
  // The palette up to the highest index the picture uses.
  unsigned highest = 0;
  for (std::uint8_t d : dots) highest = std::max(highest, d & 15U);
  std::array<Rgb, PALETTE_SIZE> palette{};
  for (unsigned i = 0; i <= highest; ++i) {
    palette[i] = graphics_colour(ImageStyle::SCREEN, static_cast<std::uint8_t>(i));
  }
  const std::string scanlines = plane_scanlines(plane, height);
  const std::string deflated = zlib_deflated(
      scanlines, scanlines.size() <= SMALL_IMAGE_DATA ? SMALL_DEFLATE_LEVEL : LARGE_DEFLATE_LEVEL);
  // Empty data counts as a failure. KittyPictures does not reuse an empty picture, so its next
  // call tries again.
  if (deflated.empty()) return {};
  return paletted_png({.width = plane.width(),
                       .height = height,
                       .bit_depth = 4,
                       .palette = std::span(palette).first(highest + 1),
                       .transparent = 1},
                      deflated);
}

// The reference is to the kept string, so the next call that makes a picture changes what it
// refers to.
const std::string& KittyPictures::png(const GraphicsPlane& plane, DotGeometry cell, CellSize pixels,
                                      int cell_rows) {
  const std::span<const std::uint8_t> dots = plane.dots();
  // Compares the dots themselves, not the plane's address, so a plane altered in place is noticed
  // and an equal copy is not drawn again. The four-iterator equal also fails when the counts of
  // dots differ.
  if (!png_.empty() && cell_rows == cell_rows_ && pixels == pixels_ &&
      cell.cell_width == cell_.cell_width && cell.cell_height == cell_.cell_height &&
      std::equal(dots.begin(), dots.end(), dots_.begin(), dots_.end())) {
    return png_;
  }
  const CellSize shown = reduced_cell(cell, pixels);
  if (shown == CellSize(PixelSize{cell.cell_width, cell.cell_height})) {
    png_ = plane_png(plane, cell_rows * cell.cell_height);
  } else {
    // The height comes from the edge of the last row, not from a rounded cell times the rows: 3
    // rows of 12.5 pixels end at 38, where 3 times 13 would be 39.
    png_ = plane_png(reduced_plane(plane, cell, pixels, cell_rows), shown.height.edge(cell_rows));
  }
  dots_.assign(dots.begin(), dots.end());
  cell_ = cell;
  pixels_ = pixels;
  cell_rows_ = cell_rows;
  return png_;
}

void append_kitty_picture(std::string& out, std::string_view png, const KittyPlacement& placement) {
  std::string payload;
  append_base64(payload, png);
  std::string keys = "a=T,f=100,t=d,q=2,C=1";
  append_key(keys, 'i', placement.id);
  append_key(keys, 'c', placement.columns);
  append_key(keys, 'r', placement.rows);
  if (placement.source) {
    append_key(keys, 'x', placement.source->x);
    append_key(keys, 'y', placement.source->y);
    append_key(keys, 'w', placement.source->width);
    append_key(keys, 'h', placement.source->height);
  }
  keys += ",z=";
  keys += placement.over_backgrounds ? OVER_CELL_BACKGROUNDS : UNDER_CELL_BACKGROUNDS;
  std::size_t at = 0;
  // Runs at least once, so an empty payload still sends a closing command with m=0. A full chunk
  // carries 3072 bytes of the PNG, and since 4096 is a multiple of 4, no base64 group is split
  // between chunks.
  do {
    const std::size_t length = std::min(CHUNK, payload.size() - at);
    const bool last = at + length == payload.size();
    // Later chunks carry only m and q: kitty takes a reply's suppression
    // from each chunk.
    out += "\x1b_G";
    if (at == 0) out += keys + ",";
    out += last ? "m=0" : "m=1";
    out += at == 0 ? ";" : ",q=2;";
    out.append(payload, at, length);
    out += "\x1b\\";
    at += length;
  } while (at < payload.size());
}

std::string kitty_delete(int id) {
  return "\x1b_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\x1b\\";
}

}  // namespace platform

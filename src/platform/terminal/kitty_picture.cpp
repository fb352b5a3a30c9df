/*
 * Encodes a plane of palette dots as a PNG in memory and wraps such bytes in kitty graphics escape
 * sequences. The two halves meet only in the PNG string: plane_png builds it with libpng, and
 * append_kitty_picture turns it into base64 and cuts it into commands appended to the caller's
 * output. The id given in the placement is the one kitty_delete needs later to remove the picture.
 * No state is kept between calls.
 */
#include "platform/terminal/kitty_picture.h"

#include <png.h>

#include <array>
#include <vector>

#include "platform/graphics/palette.h"

namespace platform {
namespace {

// Below the non-default cell backgrounds, which lie at -1073741824.
constexpr std::string_view UNDER_CELL_BACKGROUNDS = "-1073741825";
// Base64 bytes in one command at most; a multiple of 4.
constexpr std::size_t CHUNK = 4096;
// Must stay a power of two, since PALETTE_SIZE - 1 also serves as the bit mask for dots.
constexpr int PALETTE_SIZE = 16;

void append_base64(std::string& out, std::string_view bytes) {
  static constexpr char DIGITS[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::size_t i = 0;
  const auto byte = [&bytes](std::size_t k) -> unsigned {
    return static_cast<unsigned char>(bytes[k]);
  };
  for (; i + 3 <= bytes.size(); i += 3) {
    const unsigned v = byte(i) << 16 | byte(i + 1) << 8 | byte(i + 2);
    for (int shift = 18; shift >= 0; shift -= 6) out.push_back(DIGITS[v >> shift & 63]);
  }
  const std::size_t rest = bytes.size() - i;
  if (rest == 0) return;
  // One or two bytes are left, and the missing ones count as zero bits. The single byte 0x4D gives
  // digits 19 and 16, so "TQ==".
  const unsigned v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0U);
  out.push_back(DIGITS[v >> 18 & 63]);
  out.push_back(DIGITS[v >> 12 & 63]);
  out.push_back(rest == 2 ? DIGITS[v >> 6 & 63] : '=');
  out.push_back('=');
}

// The comma comes first, so `out` must already hold a key.
void append_key(std::string& out, char key, int value) {
  out.push_back(',');
  out.push_back(key);
  out.push_back('=');
  out += std::to_string(value);
}

}  // namespace

std::string plane_png(const GraphicsPlane& plane) {
  if (plane.width() <= 0 || plane.height() <= 0) return {};
  // The simplified interface writes a colour map of 16 entries as 4-bit
  // indices with a tRNS chunk for the entries that are not opaque.
  std::array<std::uint8_t, PALETTE_SIZE * 4> colours{};
  for (int i = 0; i < PALETTE_SIZE; ++i) {
    const Rgb c = graphics_colour(ImageStyle::SCREEN, static_cast<std::uint8_t>(i));
    const auto at = static_cast<std::size_t>(i) * 4;
    colours[at] = c.red;
    colours[at + 1] = c.green;
    colours[at + 2] = c.blue;
    // Index 0 is fully transparent, so whatever lies beneath the picture shows through there.
    colours[at + 3] = i == 0 ? 0 : 255;
  }
  // Masked in a copy, so the plane keeps its dots; a dot of 17 becomes 1 and stays inside the
  // colour map.
  std::vector<std::uint8_t> indices(plane.dots().begin(), plane.dots().end());
  for (std::uint8_t& i : indices) i &= PALETTE_SIZE - 1;  // as the palette reads them
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(plane.width());
  image.height = static_cast<png_uint_32>(plane.height());
  image.format = PNG_FORMAT_RGBA_COLORMAP;
  image.colormap_entries = PALETTE_SIZE;
  png_alloc_size_t size = 0;
  std::string png;
  // With no buffer, this call only works out the size; the second one writes.
  if (png_image_write_to_memory(&image, nullptr, &size, 0, indices.data(), 0, colours.data()) !=
      0) {
    png.resize(size);
    if (png_image_write_to_memory(&image, png.data(), &size, 0, indices.data(), 0,
                                  colours.data()) == 0) {
      png.clear();
    }
    png.resize(size);
  }
  png_image_free(&image);
  return png;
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
  keys += UNDER_CELL_BACKGROUNDS;
  std::size_t at = 0;
  // Runs at least once, so an empty payload still sends one command. 5000 base64 bytes go out as
  // 4096 with m=1, then 904 with m=0.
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

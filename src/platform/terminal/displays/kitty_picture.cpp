#include "platform/terminal/displays/kitty_picture.h"

#include <png.h>

#include <array>
#include <csetjmp>
#include <new>
#include <span>
#include <vector>

#include "platform/graphics/palette.h"

namespace platform {
namespace {

// Below the non-default cell backgrounds, which lie at -1073741824.
constexpr std::string_view UNDER_CELL_BACKGROUNDS = "-1073741825";
// Base64 bytes in one command at most; a multiple of 4.
constexpr std::size_t CHUNK = 4096;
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
  const unsigned v = byte(i) << 16 | (rest == 2 ? byte(i + 1) << 8 : 0U);
  out.push_back(DIGITS[v >> 18 & 63]);
  out.push_back(DIGITS[v >> 12 & 63]);
  out.push_back(rest == 2 ? DIGITS[v >> 6 & 63] : '=');
  out.push_back('=');
}

void append_key(std::string& out, char key, int value) {
  out.push_back(',');
  out.push_back(key);
  out.push_back('=');
  out += std::to_string(value);
}

extern "C" void append_png_bytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  bool appended = true;
  try {
    out->append(reinterpret_cast<const char*>(data), length);
  } catch (const std::bad_alloc&) {
    appended = false;
  }
  if (!appended) png_error(png, "out of memory");
}

extern "C" void flush_nothing(png_structp) {}

// A 4-bit paletted PNG of these rows, index 0 transparent, appended to `out`.
// libpng reports errors by a jump back into this function, which holds no
// object with a destructor.
bool write_paletted_png(std::string* out, const png_color* palette, png_uint_32 width,
                        png_uint_32 height, png_bytepp rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (png == nullptr) return false;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, out, append_png_bytes, flush_nothing);
  png_set_IHDR(png, info, width, height, 4, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, palette, PALETTE_SIZE);
  png_byte unlit_alpha = 0;
  png_set_tRNS(png, info, &unlit_alpha, 1, nullptr);
  // Filters do not help indexed dots; the strongest compression costs little
  // on a plane this size.
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
  png_set_compression_level(png, 9);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

}  // namespace

std::string plane_png(const GraphicsPlane& plane) {
  const int width = plane.width();
  const int height = plane.height();
  if (width <= 0 || height <= 0) return {};
  std::array<png_color, PALETTE_SIZE> palette{};
  for (int i = 0; i < PALETTE_SIZE; ++i) {
    const Rgb c = graphics_colour(ImageStyle::SCREEN, static_cast<std::uint8_t>(i));
    palette[static_cast<std::size_t>(i)] = {c.red, c.green, c.blue};
  }
  // Two dots a byte, the left one in the high half, as the palette reads them.
  const auto stride = static_cast<std::size_t>(width + 1) / 2;
  std::vector<png_byte> packed(stride * static_cast<std::size_t>(height), 0);
  const std::span<const std::uint8_t> dots = plane.dots();
  for (std::size_t i = 0; i < dots.size(); ++i) {
    const std::size_t x = i % static_cast<std::size_t>(width);
    const std::size_t y = i / static_cast<std::size_t>(width);
    const auto nibble = static_cast<png_byte>(dots[i] & (PALETTE_SIZE - 1));
    packed[y * stride + x / 2] |= static_cast<png_byte>(x % 2 == 0 ? nibble << 4 : nibble);
  }
  std::vector<png_bytep> rows(static_cast<std::size_t>(height));
  for (std::size_t y = 0; y < rows.size(); ++y) rows[y] = packed.data() + y * stride;
  std::string png;
  if (!write_paletted_png(&png, palette.data(), static_cast<png_uint_32>(width),
                          static_cast<png_uint_32>(height), rows.data())) {
    png.clear();
  }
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

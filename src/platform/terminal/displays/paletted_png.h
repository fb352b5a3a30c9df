// A paletted PNG put together chunk by chunk around image data deflated
// elsewhere, so that the deflater can be chosen for speed.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "platform/graphics/palette.h"

namespace platform {

struct PalettedHeader {
  int width = 0;
  int height = 0;
  int bit_depth = 4;  // 1, 2, 4 or 8
  std::span<const Rgb> palette;
  // The palette's first entries that are fully transparent.
  int transparent = 0;
};

// The PNG file: signature, IHDR, PLTE, tRNS where any entry is transparent,
// one IDAT holding `zlib_stream` (the filtered scanlines as a zlib stream),
// IEND; empty when libdeflate, which gives the chunks' CRCs, cannot be loaded.
std::string paletted_png(const PalettedHeader& header, std::string_view zlib_stream);

// `bytes` as a zlib stream, by libdeflate at this level (1 to 12); empty if
// it cannot be made.
std::string zlib_deflated(std::string_view bytes, int level);

}  // namespace platform

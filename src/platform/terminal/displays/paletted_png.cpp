/*
 * Frames PNG chunks by hand, with libdeflate, loaded at run time, giving both the CRCs and the
 * compression. A caller deflates its filtered scanlines with zlib_deflated and hands the result to
 * paletted_png, which copies it unchanged into IDAT. Both return an empty string when the library
 * is not loaded.
 */
#include "platform/terminal/displays/paletted_png.h"

#include <cstdint>
#include <memory>

#include "platform/codec_libraries.h"

namespace platform {
namespace {

// Most significant byte first, as PNG stores numbers: 640 becomes 00 00 02 80.
void append_u32(std::string& out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(v >> shift & 0xFF));
}

// Length, type, data and the CRC of type and data.
void append_chunk(std::string& out, std::string_view type, std::string_view data) {
  append_u32(out, static_cast<std::uint32_t>(data.size()));
  // Taken after the length is written, because the CRC leaves the length out.
  const std::size_t start = out.size();
  out += type;
  out += data;
  append_u32(out,
             deflate_library().call.libdeflate_crc32(0, out.data() + start, out.size() - start));
}

struct FreeCompressor {
  void operator()(libdeflate_compressor* c) const {
    deflate_library().call.libdeflate_free_compressor(c);
  }
};

}  // namespace

std::string paletted_png(const PalettedHeader& header, std::string_view zlib_stream) {
  // Must come before the first append_chunk, which calls the library for its CRC.
  if (!deflate_library().loaded) return {};
  std::string out = "\x89PNG\r\n\x1a\n";
  std::string ihdr;
  append_u32(ihdr, static_cast<std::uint32_t>(header.width));
  append_u32(ihdr, static_cast<std::uint32_t>(header.height));
  // Bit depth, colour type 3 (palette), deflate, adaptive filtering, no interlace.
  ihdr += {static_cast<char>(header.bit_depth), 3, 0, 0, 0};
  append_chunk(out, "IHDR", ihdr);
  std::string plte;
  for (const Rgb& c : header.palette) {
    plte += {static_cast<char>(c.red), static_cast<char>(c.green), static_cast<char>(c.blue)};
  }
  // PNG wants the palette before tRNS, and both before IDAT.
  append_chunk(out, "PLTE", plte);
  if (header.transparent > 0) {
    // One zero alpha byte per transparent entry; palette entries beyond the end of tRNS count as
    // opaque.
    append_chunk(out, "tRNS", std::string(static_cast<std::size_t>(header.transparent), '\0'));
  }
  append_chunk(out, "IDAT", zlib_stream);
  append_chunk(out, "IEND", {});
  return out;
}

std::string zlib_deflated(std::string_view bytes, int level) {
  const LoadedLibrary<DeflateFunctions>& library = deflate_library();
  if (!library.loaded) return {};
  const std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor(
      library.call.libdeflate_alloc_compressor(level));
  if (!compressor) return {};
  // The bound is the largest size the stream can take, so the output fits; the string is then cut
  // to the size written.
  std::string out(library.call.libdeflate_zlib_compress_bound(compressor.get(), bytes.size()),
                  '\0');
  const std::size_t size = library.call.libdeflate_zlib_compress(
      compressor.get(), bytes.data(), bytes.size(), out.data(), out.size());
  out.resize(size);
  return out;
}

}  // namespace platform

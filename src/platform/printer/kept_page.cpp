/*
 * Keeps a page of palette-indexed dots in little memory and turns it back into RGB. keep_page
 * first cuts the palette to the distinct colours in use, as their number decides the bits a dot
 * takes; packed_page then packs the dots and feeds them row by row to one Deflater. page_image
 * undoes this with the same row size and high-bits-first order, so both sides must change
 * together. Failures show as an empty stream or a default image.
 */
#include "platform/printer/kept_page.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "platform/codec_libraries.h"

namespace platform {
namespace {

// Pages of the screen hold a few colours in long runs: zlib's level 3 makes
// them a little larger than level 6 in a third of the time.
constexpr int LEVEL = 3;

// Rows compressed as they come into one zlib stream, so that a page is never
// held twice uncompressed.
class Deflater {
 public:
  Deflater()
      : zlib_(zlib_library().call),
        ready_(zlib_library().loaded &&
               zlib_.deflateInit_(&stream_, LEVEL, ZLIB_VERSION,
                                  static_cast<int>(sizeof(z_stream))) == Z_OK) {}
  ~Deflater() {
    if (ready_) zlib_.deflateEnd(&stream_);
  }
  Deflater(const Deflater&) = delete;
  Deflater& operator=(const Deflater&) = delete;

  void add(const std::uint8_t* bytes, std::size_t size) { run(bytes, size, Z_NO_FLUSH); }
  // The stream, or nothing when zlib failed.
  std::string finish() {
    if (run(nullptr, 0, Z_FINISH) != Z_STREAM_END) return {};
    out_.shrink_to_fit();
    return std::move(out_);
  }

 private:
  int run(const std::uint8_t* bytes, std::size_t size, int flush) {
    // After a failed start or stream error every call ends here, so finish returns an empty
    // string.
    if (!ready_) return Z_STREAM_ERROR;
    stream_.next_in = bytes;
    stream_.avail_in = static_cast<uInt>(size);
    int result = Z_OK;
    // A full chunk may mean that deflate holds more output, so it is called again until it leaves
    // room.
    do {
      std::array<Bytef, 16384> chunk;
      stream_.next_out = chunk.data();
      stream_.avail_out = static_cast<uInt>(chunk.size());
      result = zlib_.deflate(&stream_, flush);
      if (result == Z_STREAM_ERROR) {
        ready_ = false;
        return result;
      }
      out_.append(reinterpret_cast<const char*>(chunk.data()), chunk.size() - stream_.avail_out);
    } while (stream_.avail_out == 0);
    return result;
  }

  const ZlibFunctions& zlib_;
  // Must stay declared before ready_, whose initializer passes it to deflateInit_: zlib reads its
  // allocator fields, and null ones select the defaults.
  z_stream stream_{};
  bool ready_;
  std::string out_;
};

// Only divisors of 8, so that no dot straddles two bytes: 3 colours take 2 bits, 5 take 4.
int bits_for(std::size_t colours) {
  if (colours <= 2) return 1;
  if (colours <= 4) return 2;
  if (colours <= 16) return 4;
  return 8;
}

// Rounded up to whole bytes: 10 dots of 1 bit take (10 + 7) / 8 = 2.
std::size_t row_bytes(const KeptPage& page) {
  return (static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.bits) + 7) / 8;
}

// The page of these dots, one index a dot into the palette, packed and
// compressed.
KeptPage packed_page(int width, int height, std::vector<Rgb> palette,
                     const std::vector<std::uint8_t>& indices) {
  KeptPage page{width, height, std::move(palette), 8, {}};
  page.bits = bits_for(page.palette.size());
  // Indices packed `bits` to a byte from its high end, each row on whole bytes.
  const auto w = static_cast<std::size_t>(width);
  const auto bits = static_cast<std::size_t>(page.bits);
  std::vector<std::uint8_t> row(row_bytes(page));
  Deflater deflater;
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::uint8_t* from = &indices[y * w];
    if (bits == 8) {
      deflater.add(from, w);
      continue;
    }
    // The row is reused and dots are ORed in, so the previous row's bits must be cleared.
    std::fill(row.begin(), row.end(), std::uint8_t{0});
    for (std::size_t x = 0; x < w; ++x) {
      // With 2 bits, dot 5 starts at bit 10: byte 1, shifted left by 8 - 2 - 2 = 4.
      const std::size_t bit = x * bits;
      row[bit / 8] |= static_cast<std::uint8_t>(from[x] << (8 - bits - bit % 8));
    }
    deflater.add(row.data(), row.size());
  }
  page.deflated = deflater.finish();
  return page;
}

}  // namespace

KeptPage keep_page(IndexedImage image) {
  const std::size_t dots = static_cast<std::size_t>(std::max(0, image.width)) *
                           static_cast<std::size_t>(std::max(0, image.height));
  // The empty palette makes page_image return a default image for such a page.
  if (dots == 0 || image.indices.size() != dots) return {image.width, image.height, {}, 8, {}};
  // Each index met is renumbered once; the dots are then read through the
  // table.
  std::vector<Rgb> colours;
  std::array<int, IndexedImage::MOST_COLOURS> renumbered;
  renumbered.fill(-1);
  for (std::uint8_t& dot : image.indices) {
    // Indices of equal colour share a number: for a palette of red, blue, red, the dots 2, 1, 0
    // become 0, 1, 0 and need 1 bit. An index past the palette counts as Rgb{}.
    int& to = renumbered[dot];
    if (to < 0) {
      const Rgb rgb = dot < image.palette.size() ? image.palette[dot] : Rgb{};
      const auto found = std::find(colours.begin(), colours.end(), rgb);
      to = static_cast<int>(found - colours.begin());
      if (found == colours.end()) colours.push_back(rgb);
    }
    dot = static_cast<std::uint8_t>(to);
  }
  return packed_page(image.width, image.height, std::move(colours), image.indices);
}

RgbImage page_image(const KeptPage& page) {
  if (page.width <= 0 || page.height <= 0 || page.palette.empty() ||
      page.palette.size() > IndexedImage::MOST_COLOURS ||
      (page.bits != 1 && page.bits != 2 && page.bits != 4 && page.bits != 8)) {
    return {};
  }
  const LoadedLibrary<ZlibFunctions>& zlib = zlib_library();
  if (!zlib.loaded) return {};
  const std::size_t stride = row_bytes(page);
  std::vector<std::uint8_t> rows(stride * static_cast<std::size_t>(page.height));
  uLongf size = static_cast<uLongf>(rows.size());
  // `size` goes in as the room in `rows` and comes back as the bytes written; a shorter stream is
  // refused too.
  if (zlib.call.uncompress(rows.data(), &size, reinterpret_cast<const Bytef*>(page.deflated.data()),
                           static_cast<uLong>(page.deflated.size())) != Z_OK ||
      size != rows.size()) {
    return {};
  }
  RgbImage image = RgbImage::blank(page.width, page.height);
  const auto bits = static_cast<std::size_t>(page.bits);
  const unsigned mask = (1U << bits) - 1;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) {
      const std::size_t bit = static_cast<std::size_t>(x) * bits;
      const std::size_t index =
          unsigned{rows[static_cast<std::size_t>(y) * stride + bit / 8]} >> (8 - bits - bit % 8) &
          mask;
      // Packed bits can name more colours than there are: with 3 colours in 2 bits, a 3 has no
      // entry.
      if (index >= page.palette.size()) return {};
      image.set(x, y, page.palette[index]);
    }
  }
  return image;
}

}  // namespace platform

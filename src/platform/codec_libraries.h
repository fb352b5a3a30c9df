// libpng, zlib and libdeflate, loaded at their first use rather than at every
// start: a run that writes no picture and no page never loads them. The
// header types each function, so the tables keep the libraries' own types.
#pragma once

#ifndef ZLIB_CONST
#define ZLIB_CONST
#endif
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <string>

namespace platform {

template <typename Functions>
struct LoadedLibrary {
  bool loaded = false;
  Functions call{};     // all set when loaded
  std::string why_not;  // when not loaded
};

struct PngFunctions {
  decltype(&png_image_write_to_stdio) image_write_to_stdio;
  decltype(&png_image_free) image_free;
};

struct ZlibFunctions {
  decltype(&deflateInit_) deflate_init;  // what the deflateInit macro calls
  decltype(&deflate) deflate_more;
  decltype(&deflateEnd) deflate_end;
  decltype(&uncompress) uncompress_all;
};

struct DeflateFunctions {
  decltype(&libdeflate_alloc_compressor) alloc_compressor;
  decltype(&libdeflate_zlib_compress_bound) zlib_compress_bound;
  decltype(&libdeflate_zlib_compress) zlib_compress;
  decltype(&libdeflate_free_compressor) free_compressor;
  decltype(&libdeflate_crc32) crc32;
};

// Each library is loaded by the first call, from whichever thread, and stays
// for the rest of the program; a failure stays too.
const LoadedLibrary<PngFunctions>& png_library();
const LoadedLibrary<ZlibFunctions>& zlib_library();
const LoadedLibrary<DeflateFunctions>& deflate_library();

}  // namespace platform

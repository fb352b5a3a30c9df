// libpng, zlib and libdeflate, loaded at their first use rather than at every
// start: a run that writes no picture and no page never loads them. Each
// table's members bear the names and the types of the library's functions.
#pragma once

#ifndef ZLIB_CONST
#define ZLIB_CONST
#endif
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <string>

// The functions taken from each library (deflateInit_ is what zlib's
// deflateInit macro calls).
#define TOV_PNG_FUNCTIONS(F) F(png_image_write_to_stdio) F(png_image_free)
#define TOV_ZLIB_FUNCTIONS(F) F(deflateInit_) F(deflate) F(deflateEnd) F(uncompress)
#define TOV_DEFLATE_FUNCTIONS(F)    \
  F(libdeflate_alloc_compressor)    \
  F(libdeflate_zlib_compress_bound) \
  F(libdeflate_zlib_compress) F(libdeflate_free_compressor) F(libdeflate_crc32)

namespace platform {

#define TOV_FUNCTION_MEMBER(name) decltype(&::name) name = nullptr;
struct PngFunctions {
  TOV_PNG_FUNCTIONS(TOV_FUNCTION_MEMBER)
};
struct ZlibFunctions {
  TOV_ZLIB_FUNCTIONS(TOV_FUNCTION_MEMBER)
};
struct DeflateFunctions {
  TOV_DEFLATE_FUNCTIONS(TOV_FUNCTION_MEMBER)
};
#undef TOV_FUNCTION_MEMBER

template <typename Functions>
struct LoadedLibrary {
  bool loaded = false;
  Functions call{};     // all set when loaded
  std::string why_not;  // when not loaded
};

// Each library is loaded by the first call, from whichever thread, and stays
// for the rest of the program; a failure stays too.
const LoadedLibrary<PngFunctions>& png_library();
const LoadedLibrary<ZlibFunctions>& zlib_library();
const LoadedLibrary<DeflateFunctions>& deflate_library();

}  // namespace platform

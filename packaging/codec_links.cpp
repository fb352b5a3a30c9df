// Never run: linked to the libraries the program loads at their first use and
// taking each function it looks up in them, so that dpkg-shlibdeps finds the
// packages, and the versions, that the program's calls need.
#include "platform/codec_libraries.h"

#define TOV_ADDRESS(name) reinterpret_cast<void (*)()>(&::name),
void (*volatile codec_functions[])() = {TOV_PNG_FUNCTIONS(TOV_ADDRESS)
                                            TOV_ZLIB_FUNCTIONS(TOV_ADDRESS)
                                                TOV_DEFLATE_FUNCTIONS(TOV_ADDRESS)};
#undef TOV_ADDRESS

int main() {
  return codec_functions[0] == nullptr ? 1 : 0;
}

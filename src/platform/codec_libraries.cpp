#include "platform/codec_libraries.h"

#include <dlfcn.h>

namespace platform {
namespace {

// The sonames the headers were written for.
static_assert(PNG_LIBPNG_VER_SONUM == 16);
constexpr const char* PNG_SONAME = "libpng16.so.16";
static_assert(ZLIB_VER_MAJOR == 1);
constexpr const char* ZLIB_SONAME = "libz.so.1";
static_assert(LIBDEFLATE_VERSION_MAJOR == 1);
constexpr const char* DEFLATE_SONAME = "libdeflate.so.0";

// A library being opened and its functions looked up; the first failure is
// the reason it is not loaded.
template <typename Functions>
class Opening {
 public:
  explicit Opening(const char* soname)
      : soname_(soname), handle_(dlopen(soname, RTLD_NOW | RTLD_LOCAL)) {
    if (handle_ == nullptr) library_.why_not = "cannot load " + why(soname);
  }

  template <typename Function>
  void find(Function& function, const char* name) {
    if (!library_.why_not.empty()) return;
    void* symbol = dlsym(handle_, name);
    if (symbol == nullptr) {
      library_.why_not = std::string("no ") + name + " in " + soname_;
      return;
    }
    function = reinterpret_cast<Function>(symbol);
  }

  // Kept open for the rest of the program once all is found.
  LoadedLibrary<Functions> done() {
    library_.loaded = library_.why_not.empty();
    if (!library_.loaded && handle_ != nullptr) dlclose(handle_);
    return std::move(library_);
  }

  Functions& call() { return library_.call; }

 private:
  static std::string why(const char* soname) {
    const char* error = dlerror();
    return error != nullptr ? error : soname;
  }

  const char* soname_;
  void* handle_;
  LoadedLibrary<Functions> library_;
};

}  // namespace

// The function that loads a library at its first call, finding each
// function of its list.
#define TOV_FIND(name) opening.find(opening.call().name, #name);
#define TOV_LOADER(loader, Functions, soname, FUNCTIONS) \
  const LoadedLibrary<Functions>& loader() {             \
    static const LoadedLibrary<Functions> library = [] { \
      Opening<Functions> opening(soname);                \
      FUNCTIONS(TOV_FIND)                                \
      return opening.done();                             \
    }();                                                 \
    return library;                                      \
  }

TOV_LOADER(png_library, PngFunctions, PNG_SONAME, TOV_PNG_FUNCTIONS)
TOV_LOADER(zlib_library, ZlibFunctions, ZLIB_SONAME, TOV_ZLIB_FUNCTIONS)
TOV_LOADER(deflate_library, DeflateFunctions, DEFLATE_SONAME, TOV_DEFLATE_FUNCTIONS)

#undef TOV_LOADER
#undef TOV_FIND

}  // namespace platform

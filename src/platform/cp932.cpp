#include "platform/cp932.h"

#include <iconv.h>

#include <cerrno>

namespace platform {
namespace {

// Converts one character at a time, so that a failure costs only that
// character (or byte).
std::string convert(const char* to, const char* from, std::string_view in,
                    std::string_view replacement) {
  std::string out;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return out;
  out.reserve(in.size() * 2);
  char* src = const_cast<char*>(in.data());
  std::size_t left = in.size();
  while (left > 0) {
    bool converted = false;
    for (std::size_t take = 1; take <= 4 && take <= left; ++take) {
      char buffer[16];
      char* s = src;
      char* dst = buffer;
      std::size_t n = take;
      std::size_t room = sizeof buffer;
      if (iconv(cd, &s, &n, &dst, &room) != static_cast<std::size_t>(-1)) {
        out.append(buffer, static_cast<std::size_t>(dst - buffer));
        src += take;
        left -= take;
        converted = true;
        break;
      }
      const int error = errno;
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
      if (error != EINVAL) break;  // only an incomplete character is worth a longer try
    }
    if (!converted) {
      out.append(replacement);
      ++src;
      --left;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

std::string cp932_to_utf8(std::string_view bytes) {
  return convert("UTF-8", "CP932", bytes, "\xEF\xBF\xBD");
}

std::string utf8_to_cp932(std::string_view text) { return convert("CP932", "UTF-8", text, ""); }

}  // namespace platform

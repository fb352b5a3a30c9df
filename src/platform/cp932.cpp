#include "platform/cp932.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>

namespace platform {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;

// Converts one character at a time, so that a failure costs only that
// character (or byte). The descriptor is opened once and kept: the screen's
// cells are converted often.
std::string convert(iconv_t cd, std::string_view in, std::string_view replacement) {
  std::string out;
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
  return out;
}

// ASCII is the same in both encodings: no converter is opened for it.
bool is_ascii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

}  // namespace

std::string cp932_to_utf8(std::string_view bytes) {
  if (is_ascii(bytes)) return std::string(bytes);
  static const iconv_t to_utf8 = iconv_open("UTF-8", "CP932");
  return convert(to_utf8, bytes, "\xEF\xBF\xBD");
}

std::string utf8_to_cp932(std::string_view text) {
  if (is_ascii(text)) return std::string(text);
  static const iconv_t to_cp932 = iconv_open("CP932", "UTF-8");
  return convert(to_cp932, text, "");
}

std::size_t utf8_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

char32_t first_code_point(std::string_view utf8) {
  if (utf8.empty()) return REPLACEMENT;
  const auto lead = static_cast<std::uint8_t>(utf8[0]);
  const std::size_t length = utf8_length(lead);
  if (length == 0 || utf8.size() < length) return REPLACEMENT;
  if (length == 1) return lead;
  char32_t c = lead & (0x7Fu >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto b = static_cast<std::uint8_t>(utf8[i]);
    if ((b & 0xC0u) != 0x80u) return REPLACEMENT;
    c = c << 6 | (b & 0x3Fu);
  }
  return c;
}

}  // namespace platform

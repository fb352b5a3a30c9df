// Conversions between the program's CP932 text and UTF-8, through iconv.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform {

// Lead byte of a CP932 double-byte character.
inline bool is_lead_byte(std::uint8_t b) {
  return (b >= 0x81 && b <= 0x9F) || b >= 0xE0;
}

// CP932 to UTF-8; a character that maps to nothing becomes U+FFFD.
std::string cp932_to_utf8(std::string_view bytes);
// UTF-8 to CP932; a character CP932 lacks, or an invalid byte, is dropped.
std::string utf8_to_cp932(std::string_view text);

// The length of the UTF-8 character that starts with this byte: 1 for ASCII,
// 2 to 4, or 0 for a byte that cannot start one.
std::size_t utf8_length(std::uint8_t lead);
// The first character of UTF-8 text; U+FFFD when there is none or it is
// malformed.
char32_t first_code_point(std::string_view utf8);

}  // namespace platform

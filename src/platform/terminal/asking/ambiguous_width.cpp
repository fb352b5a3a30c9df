#include "platform/terminal/asking/ambiguous_width.h"

#include <locale.h>

#include <cwchar>

#include "platform/cp932.h"

namespace platform {
namespace {

constexpr std::string_view BLACK_SQUARE = "■";
constexpr std::string_view FULL_BLOCK = "█";

// Whether a UTF-8 locale gives the character fewer than two columns; asked of
// C.UTF-8 whatever the process's locale, so the answer never depends on it.
bool narrow_in_utf8_locale(char32_t c) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  if (utf8 == nullptr) return true;
  const locale_t previous = uselocale(utf8);
  const int columns = ::wcwidth(static_cast<wchar_t>(c));
  uselocale(previous);
  return columns != 2;
}

}  // namespace

std::string two_column_text(std::string_view utf8, AmbiguousWidth width) {
  if (!narrow_in_utf8_locale(first_code_point(utf8)) || width == AmbiguousWidth::WIDE)
    return std::string(utf8);
  if (width == AmbiguousWidth::NARROW) {
    if (utf8 == BLACK_SQUARE) return std::string(FULL_BLOCK) + std::string(FULL_BLOCK);
    return std::string(utf8) + " ";
  }
  // Unknown: blank both columns, draw from the first, and move two columns on.
  return "\x1b"
         "7  \x1b"
         "8" +
         std::string(utf8) +
         "\x1b"
         "8\x1b[2C";
}

}  // namespace platform

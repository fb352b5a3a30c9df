/*
 * Brings two sources to one form so that a test can compare them as strings: the screen model's
 * row as a narrow-drawing terminal would show it, and a row captured from such a terminal. Both
 * lose their trailing blanks.
 */
#include "harness/terminal_text.h"

#include <locale.h>

#include <cwchar>

namespace harness {
namespace {

std::string without_trailing_blanks(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

int character_columns(std::string_view utf8_character) {
  // Created once and kept. uselocale() switches the calling thread only, and the previous locale
  // is put back before returning.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  const locale_t previous = uselocale(utf8);
  std::mbstate_t state{};
  wchar_t wc = 0;
  std::mbrtowc(&wc, utf8_character.data(), utf8_character.size(), &state);
  const int columns = ::wcwidth(wc);
  uselocale(previous);
  return columns;
}

std::string narrow_terminal_row(const platform::ScreenModel& screen, int row, int width) {
  std::string shown;
  for (int column = 1; column <= platform::SCREEN_COLUMNS; ++column) {
    const platform::Cell& c = screen.cell(row, column);
    if (c.kind == platform::Cell::TRAIL) continue;
    // With `width` 79, a double-byte character at column 79 would need column 80, so the row ends
    // before it.
    if (column + (c.kind == platform::Cell::LEAD ? 1 : 0) > width) break;
    const std::string character = screen.text(row, column, column);
    if (c.kind == platform::Cell::LEAD && character == "■") {
      shown += "██";
    } else if (c.kind == platform::Cell::LEAD && character_columns(character) == 1) {
      shown += character + " ";
    } else if (character == "　") {
      shown += "  ";  // a blank over the graphics
    } else {
      shown += character;
    }
  }
  return without_trailing_blanks(shown);
}

std::string text_of_captured_row(std::string_view row) {
  std::string text;
  for (std::size_t i = 0; i < row.size(); ++i) {
    // U+2800 to U+28FF: E2 A0..A3 xx
    if (static_cast<unsigned char>(row[i]) == 0xE2 && i + 2 < row.size() &&
        (static_cast<unsigned char>(row[i + 1]) & 0xFC) == 0xA0) {
      // Three bytes become one blank, since a braille character fills one column.
      text.push_back(' ');
      i += 2;
    } else {
      text.push_back(row[i]);
    }
  }
  return without_trailing_blanks(text);
}

}  // namespace harness

// What a UTF-8 terminal that draws ambiguous-width characters narrow (glibc,
// tmux) shows for the program's screen: the rows the terminal tests expect.
#pragma once

#include <string>
#include <string_view>

#include "platform/screen_model.h"

namespace harness {

// Columns the C.UTF-8 locale gives one character.
int character_columns(std::string_view utf8_character);

// Row `row` of the screen as such a terminal `width` columns wide shows it,
// text only, without trailing blanks: every double-byte character two columns
// wide (■ as two full blocks, another narrow one followed by a blank); a
// character that would cross the right edge is not shown.
std::string narrow_terminal_row(const platform::ScreenModel& screen, int row,
                                int width = platform::SCREEN_COLUMNS);

// A captured row with the graphics (braille characters) taken as blanks and
// without trailing blanks.
std::string text_of_captured_row(std::string_view row);

}  // namespace harness

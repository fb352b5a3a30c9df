// The characters whose width East Asian terminals disagree on (■ ◆ ◇ ★ ☆ →
// and others the locale gives one column): CP932 gives every double-byte
// character two columns, and the display keeps it so whatever the terminal's
// setting, after learning that setting once at start.
#pragma once

#include <string>
#include <string_view>

namespace platform {

enum class AmbiguousWidth { NARROW, WIDE, UNKNOWN };

// What to send for a double-byte character (given in UTF-8) so that it takes
// exactly two columns: the character itself where the terminal draws it two
// columns wide, else padded (■ as two full blocks, so block letters stay
// solid), or over two blanked columns with the cursor put two columns on
// when the width is unknown.
std::string two_column_text(std::string_view utf8, AmbiguousWidth width);

}  // namespace platform

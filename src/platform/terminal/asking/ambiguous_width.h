// The characters whose width East Asian terminals disagree on (■ ◆ ◇ ★ ☆ →
// and others the locale gives one column): CP932 gives every double-byte
// character two columns, and the display keeps it so whatever the terminal's
// setting, after learning that setting once at start.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class AmbiguousWidth { NARROW, WIDE, UNKNOWN };

struct CursorReport {
  int row;
  int column;
  bool operator==(const CursorReport&) const = default;
};

struct WidthProbe {
  AmbiguousWidth width = AmbiguousWidth::UNKNOWN;
  // Where the cursor was and is again after the probe; none when the terminal
  // did not answer.
  std::optional<CursorReport> origin;
  // Reports asked that had not come when the probe gave up.
  int reports_owed = 0;
};

// Asks the terminal how wide it draws ■: a cursor-position report before and
// after printing it, then the square is erased. Bytes read meanwhile that are
// not reports (keys typed ahead) are appended to `typed_ahead`. UNKNOWN when
// an answer does not come within `timeout_ms`.
WidthProbe probe_ambiguous_width(int in_fd, int out_fd, int timeout_ms, std::string& typed_ahead);

// Takes the reports ESC [ row ; column R out of the front of `input`, and
// moves every other byte to `keys`, in order. A sequence cut off at the end
// of `input` stays there until more bytes come, so that the result does not
// depend on how the bytes were split.
std::vector<CursorReport> take_cursor_reports(std::string& input, std::string& keys);

// What to send for a double-byte character (given in UTF-8) so that it takes
// exactly two columns: the character itself where the terminal draws it two
// columns wide, else padded (■ as two full blocks, so block letters stay
// solid), or over two blanked columns with the cursor put two columns on
// when the width is unknown.
std::string two_column_text(std::string_view utf8, AmbiguousWidth width);

}  // namespace platform

#include "platform/terminal/asking/ambiguous_width.h"

#include <locale.h>

#include <algorithm>
#include <cwchar>

#include "platform/cp932.h"
#include "platform/terminal/asking/reply_wait.h"
#include "platform/terminal/modes/terminal_modes.h"

namespace platform {
namespace {

constexpr std::string_view BLACK_SQUARE = "■";
constexpr std::string_view FULL_BLOCK = "█";
constexpr std::string_view POSITION_REQUEST = "\x1b[6n";
// Waits until `reports` holds `wanted` reports, other bytes going to `keys`;
// false when they do not come in time. Meanwhile an end of the program waits
// for the rest.
bool await_reports(int in_fd, int timeout_ms, std::size_t wanted, std::string& input,
                   std::vector<CursorReport>& reports, std::string& keys) {
  const bool came =
      reports.size() >= wanted || await_replies(in_fd, timeout_ms, input, [&](std::string& unread) {
        for (const CursorReport& r : take_cursor_reports(unread, keys)) {
          reports.push_back(r);
        }
        terminal_modes::owe_replies(static_cast<int>(wanted - std::min(wanted, reports.size())));
        return reports.size() >= wanted;
      });
  terminal_modes::owe_replies(0);
  return came;
}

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

std::vector<CursorReport> take_cursor_reports(std::string& input, std::string& keys) {
  std::vector<CursorReport> reports;
  std::size_t i = 0;
  while (i < input.size()) {
    if (input[i] != '\x1b') {
      keys.push_back(input[i++]);
      continue;
    }
    // ESC [ row ; column R, each number 1 to 4 digits.
    std::size_t j = i + 1;
    int numbers[2] = {0, 0};
    int field = 0;
    std::size_t digits = 0;
    bool whole = false;
    for (; j < input.size(); ++j) {
      const char c = input[j];
      if (j == i + 1) {
        if (c != '[') break;
      } else if (c >= '0' && c <= '9' && digits < 4) {
        numbers[field] = numbers[field] * 10 + (c - '0');
        ++digits;
      } else if (c == ';' && field == 0 && digits > 0) {
        field = 1;
        digits = 0;
      } else {
        whole = c == 'R' && field == 1 && digits > 0;
        break;
      }
    }
    if (j == input.size()) break;  // cut off: the rest may still come
    if (whole) {
      reports.push_back({numbers[0], numbers[1]});
      i = j + 1;
    } else {  // no report: its bytes are keys, and the byte that ended it starts anew
      keys.append(input, i, j - i);
      i = j;
    }
  }
  input.erase(0, i);
  return reports;
}

WidthProbe probe_ambiguous_width(int in_fd, int out_fd, int timeout_ms, std::string& typed_ahead) {
  std::string input;
  std::vector<CursorReport> reports;
  terminal_modes::owe_replies(1);
  terminal_modes::write_all(out_fd, POSITION_REQUEST);
  WidthProbe probe;
  probe.reports_owed = 1;
  if (await_reports(in_fd, timeout_ms, 1, input, reports, typed_ahead)) {
    probe.origin = reports[0];
    // An end from here on erases the square too.
    const std::string erase = "\x1b[" + std::to_string(reports[0].row) + ";" +
                              std::to_string(reports[0].column) + "H\x1b[K";
    terminal_modes::set_farewell(erase);
    terminal_modes::owe_replies(1);
    terminal_modes::write_all(out_fd, std::string(BLACK_SQUARE) + std::string(POSITION_REQUEST));
    if (await_reports(in_fd, timeout_ms, 2, input, reports, typed_ahead)) probe.reports_owed = 0;
    if (probe.reports_owed == 0 && reports[1].row == reports[0].row) {
      const int columns = reports[1].column - reports[0].column;
      if (columns == 1) probe.width = AmbiguousWidth::NARROW;
      if (columns == 2) probe.width = AmbiguousWidth::WIDE;
    }
    terminal_modes::write_all(out_fd, erase);
    terminal_modes::set_farewell("");
  }
  typed_ahead.append(input);
  return probe;
}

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

/*
 * Turns screen operations into escape sequences and text, all sent through print_text. That
 * function first updates text_attribute_active and then writes, so the flag covers every operation
 * here; the main loop reads it to notice a colour left on after drawing. Each call is examined by
 * itself, so an attribute sequence must arrive whole in one call to be noticed.
 */
#include "console/console_output.h"

#include <string>

#include "platform/machine.h"

namespace {

// Follows the attribute sequences ESC [ ... m in what is written.
void track_attributes(std::string_view text) {
  for (std::size_t at = text.find("\x1b["); at != std::string_view::npos;
       at = text.find("\x1b[", at + 2)) {
    const std::size_t end = text.find_first_not_of("0123456789;", at + 2);
    // Sequences with another final letter, such as a cursor move, and those cut off at the end of
    // the text leave the flag alone.
    if (end == std::string_view::npos || text[end] != 'm') continue;
    const std::string_view parameters = text.substr(at + 2, end - at - 2);
    // An empty parameter or 0 switches attributes off, anything else on. With several sequences in
    // one text the last one decides.
    text_attribute_active = !(parameters.empty() || parameters == "0");
  }
}

// Decimal digits with a leading "-" for negative numbers. The magnitude is
// taken unsigned, which holds that of the most negative value too.
std::string decimal(std::int64_t n) {
  const bool negative = n < 0;
  std::uint64_t value =
      negative ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
  std::string digits;
  // The body runs at least once, so 0 yields "0" and not an empty string.
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  } while (value != 0);
  if (negative) digits.insert(digits.begin(), '-');
  return digits;
}

}  // namespace

void locate(std::int32_t row, std::int32_t column) {
  print_text("\x1b[");
  print_number(row);
  print_text(";");
  print_number(column);
  print_text("H");
}

void print_text(std::string_view text) {
  track_attributes(text);
  platform::machine().console_write(text);
}

void print_number(std::int32_t n) {
  print_text(decimal(n));
}
void print_number(std::int64_t n) {
  print_text(decimal(n));
}

// Exactly two characters come out: 5 gives " 5", while 100 keeps its last two digits, "00".
void print_number_2col(std::int32_t n) {
  std::string text = decimal(n);
  if (text.size() < 2) text.insert(0, 2 - text.size(), ' ');
  print_text(std::string_view(text).substr(text.size() - 2));
}

// The closing sequence resets all attributes, so a colour set before the call is gone afterwards.
void print_reverse(std::string_view text) {
  print_text("\x1b[7m");
  print_text(text);
  print_text("\x1b[0m");
}

void clear_screen() {
  print_text("\x1b[2J");
}
void new_line() {
  print_text("\r\n");
}
void beep() {
  print_text("\a");
}
void cursor_on() {
  print_text("\x1b[0v");
}
void cursor_off() {
  print_text("\x1b[1v");
}

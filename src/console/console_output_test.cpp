/*
 * Pins down the bytes of the console operations and the flag that tells whether an attribute is
 * still on. The byte test runs a table of small calls, while the flag test follows one series of
 * writes.
 */
#include "console/console_output.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

#include "harness/session.h"

namespace {

struct OutputCase {
  const char* name;
  // The call is stored, not made, while the table is built; it runs once its own machine is
  // attached.
  std::function<void()> operation;
  std::string bytes;
};

TEST(ConsoleOutput, EachOperationWritesItsExactBytes) {
  // The most negative values check that the sign change does not overflow, and the two-column
  // cases cover padding, cutting and a sign. Column 0 shows that locate passes numbers on
  // unchanged.
  const OutputCase cases[] = {
      {"locate 24,2", [] { locate(24, 2); }, "\x1b[24;2H"},
      {"locate 1,58", [] { locate(1, 58); }, "\x1b[1;58H"},
      {"locate 17,0", [] { locate(17, 0); }, "\x1b[17;0H"},
      {"number 0", [] { print_number(0); }, "0"},
      {"number -7", [] { print_number(-7); }, "-7"},
      {"number 1956", [] { print_number(1956); }, "1956"},
      {"number min", [] { print_number(std::numeric_limits<std::int32_t>::min()); }, "-2147483648"},
      {"wide number min", [] { print_number(std::numeric_limits<std::int64_t>::min()); },
       "-9223372036854775808"},
      {"wide number", [] { print_number(std::int64_t{78435229636700}); }, "78435229636700"},
      {"2col 5", [] { print_number_2col(5); }, " 5"},
      {"2col 31", [] { print_number_2col(31); }, "31"},
      {"2col 100", [] { print_number_2col(100); }, "00"},
      {"2col -10", [] { print_number_2col(-10); }, "10"},
      {"2col -1", [] { print_number_2col(-1); }, "-1"},
      {"text", [] { print_text("a b"); }, "a b"},
      {"reverse", [] { print_reverse("X"); }, "\x1b[7mX\x1b[0m"},
      {"clear", [] { clear_screen(); }, "\x1b[2J"},
      {"new line", [] { new_line(); }, "\r\n"},
      {"beep", [] { beep(); }, "\a"},
      {"cursor on", [] { cursor_on(); }, "\x1b[0v"},
      {"cursor off", [] { cursor_off(); }, "\x1b[1v"},
  };
  for (const OutputCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new machine per case, so its output holds the bytes of that one operation.
    platform::TestMachine m;
    harness::attach(m, {});
    c.operation();
    EXPECT_EQ(m.output, c.bytes);
  }
}

TEST(ConsoleOutput, TracksWhetherAnAttributeIsLeftOn) {
  // One machine serves the whole test, because each step builds on the flag the previous one left.
  platform::TestMachine m;
  harness::attach(m, {});
  print_text("\x1b[33mbox");
  EXPECT_TRUE(text_attribute_active);
  print_text("\x1b[0m");
  EXPECT_FALSE(text_attribute_active);
  print_reverse("x");
  // print_reverse turns the attribute on and off again within the call.
  EXPECT_FALSE(text_attribute_active);
  // Clearing and the cursor move do not end in "m", so the colour between them decides the result.
  print_text("\x1b[2J\x1b[35m\x1b[5;1H");
  EXPECT_TRUE(text_attribute_active);
}

}  // namespace

/*
 * Feeds scripted keys to the line editor on a test machine and checks the returned line, the
 * cancel flag, the raw output and the screen. The edit helper builds a new machine for each script
 * and gathers the results in one record. Expected text is UTF-8 in the source and goes through sj,
 * because the editor returns double-byte text.
 */
#include "console/line_editor.h"

#include <gtest/gtest.h>

#include "console/fatal_error.h"
#include "harness/session.h"

namespace {

using harness::Script;
using harness::sj;

struct EditResult {
  std::string line;
  bool cancelled;
  std::string shown;  // row 1 of the screen after the edit
  std::string output;
};

EditResult edit(const Script& script, std::int32_t max_bytes = 79) {
  platform::TestMachine m;
  harness::attach(m, {.script = script});
  EditResult r;
  r.line = input_text(max_bytes);
  // The flag is shared state that the next input_text resets, so it is copied along with the line.
  r.cancelled = input_cancelled;
  r.shown = m.screen.text(1, 1, 80);
  r.output = m.output;
  return r;
}

std::string blanks(std::size_t n) {
  return std::string(n, ' ');
}

struct EditCase {
  const char* name;
  Script script;
  std::string line;  // UTF-8
  bool cancelled;
};

TEST(LineEditor, KeysEditTheLine) {
  // A tab pads to the next multiple of 8 bytes: after 3 bytes it adds 5 blanks, after 8 a full 8.
  // In the burst case the key waiting behind ESC is x, so both are dropped and y is kept. The
  // cancelling cases need no CR, as ESC itself ends the edit.
  const EditCase cases[] = {
      {"empty line", Script().type("\r"), "", false},
      {"plain text", Script().type("abc\r"), "abc", false},
      {"backspace", Script().type("ab\b\bcd\r"), "cd", false},
      {"backspace on empty", Script().type("\b\bx\r"), "x", false},
      {"backspace over double-byte", Script().type("年月\bx\r"), "年x", false},
      {"tab on empty line", Script().type("\t|\r"), "        |", false},
      {"tab after 3 bytes", Script().type("abc\t|\r"), "abc     |", false},
      {"tab after 8 bytes", Script().type("abcdefgh\t|\r"), "abcdefgh        |", false},
      {"ctrl-x", Script().type("abc年\x18z\r"), "z", false},
      {"control keys ignored",
       Script().type("a\x01\x1f\x1c\x1e"
                     "b\r"),
       "ab", false},
      {"lone escape cancels", Script().type("abc\x1b"), "", true},
      {"delete acts as escape", Script().type("ab").burst("\x7f"), "", true},
      {"zero prefix acts as escape", Script().type("ab").burst(std::string(1, '\0')), "", true},
      {"escape and a key are dropped", Script().type("ab").burst("\x1bxy").type("\r"), "aby",
       false},
      {"full-width text", Script().type("１９５６\r"), "１９５６", false},
  };
  for (const EditCase& c : cases) {
    SCOPED_TRACE(c.name);
    const EditResult r = edit(c.script);
    EXPECT_EQ(r.line, sj(c.line));
    EXPECT_EQ(r.cancelled, c.cancelled);
  }
}

TEST(LineEditor, EchoesAndErasesOnTheScreen) {
  EditResult r = edit(Script().type("ab年\bc\r"));
  // The double-byte character takes two columns, so a single backspace writes the erasing sequence
  // twice.
  EXPECT_EQ(r.output, sj("ab年") + "\b \b\b \b" + "c\r\n");
  EXPECT_EQ(r.shown, "abc" + blanks(77));

  r = edit(Script().type("xyz\x1b"));
  EXPECT_EQ(r.output, "xyz\b \b\b \b\b \b\r\n");
  EXPECT_EQ(r.shown, blanks(80));
}

// Input that does not fit is refused whole and editing goes on: 78 + 2 bytes exceed 79, so the
// double-byte character is dropped while the b after it still fits.
TEST(LineEditor, KeepsWithinTheMaximumLength) {
  const std::string full(79, 'a');
  EXPECT_EQ(edit(Script().type(full + "b\r")).line, full);
  const std::string almost(78, 'a');
  EXPECT_EQ(edit(Script().type(almost + "年b\r")).line, almost + "b");
  // After 6 bytes a tab needs 2 blanks, which exceed a maximum of 7 but exactly fill 8.
  EXPECT_EQ(edit(Script().type("abcdef\t\r"), 7).line, "abcdef");
  EXPECT_EQ(edit(Script().type("abcdef\t\r"), 8).line, "abcdef  ");
}

// The maximum is checked before a key is read, so the output holds the message without an echoed
// a.
TEST(LineEditor, MaximumOfZeroIsAFault) {
  platform::TestMachine m;
  harness::attach(m, {.script = Script().type("a\r")});
  try {
    input_text(0);
    FAIL() << "returned";
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  EXPECT_EQ(m.output, sj("文字列入力の桁数指定がゼロになっています。\r\n\a"));
}

TEST(InputNumber, ReadsTheNumberSyntaxOrZero) {
  // ESC after 12 gives 0 because cancelling empties the line, and an empty line is not a number.
  const std::pair<const char*, std::int32_t> cases[] = {
      {"\r", 0},      {"abc\r", 0},         {"12a\r", 0},     {" 12\r", 0},
      {"+5\r", 0},    {"-\r", 0},           {"12\x1b", 0},    {"-5\r", -5},
      {"－５\r", -5}, {"１９５６\r", 1956}, {"1956\r", 1956},
  };
  for (const auto& [typed, value] : cases) {
    SCOPED_TRACE(typed);
    platform::TestMachine m;
    harness::attach(m, {.script = Script().type(typed)});
    EXPECT_EQ(input_number(), value);
  }
}

}  // namespace

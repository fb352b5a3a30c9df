/*
 * Checks how the terminal's width for ambiguous characters is found and used: the probe's question
 * and answer, picking cursor reports out of mixed keyboard input, and printing a character so that
 * it takes two columns. The probe talks to a fake terminal whose answer is set up beforehand; the
 * other two tests call plain functions on strings.
 */
#include "platform/terminal/asking/ambiguous_width.h"

#include <gtest/gtest.h>

#include "harness/fake_terminal.h"

namespace platform {
namespace {

TEST(AmbiguousWidth, ProbeReadsTheTerminalsAnswer) {
  struct Case {
    const char* what;
    std::string answer;
    AmbiguousWidth width;
    std::optional<CursorReport> origin;
    std::string typed_ahead;
    std::string written;
  };
  // Ask for the position, print ■, ask again, then return to the reported origin and clear the
  // line. Without a first report there is no place to return to, so only the first question is
  // written.
  const std::string erase = "\x1b[6n■\x1b[6n\x1b[5;1H\x1b[K";
  const CursorReport origin{5, 1};
  // The columns between the reports give the width: 1 to 2 is NARROW, 1 to 3 is WIDE.
  const Case cases[] = {
      {"narrow", "\x1b[5;1R\x1b[5;2R", AmbiguousWidth::NARROW, origin, "", erase},
      {"wide", "\x1b[5;1R\x1b[5;3R", AmbiguousWidth::WIDE, origin, "", erase},
      {"keys typed ahead kept", "a\x1b[5;1R\x1b[Cb\x1b[5;2R", AmbiguousWidth::NARROW, origin,
       "a\x1b[Cb", erase},
      {"no answer", "", AmbiguousWidth::UNKNOWN, std::nullopt, "", "\x1b[6n"},
      {"no second answer", "\x1b[5;1R", AmbiguousWidth::UNKNOWN, origin, "", erase},
      {"wrapped to the next row", "\x1b[5;1R\x1b[6;1R", AmbiguousWidth::UNKNOWN, origin, "", erase},
  };
  for (const Case& c : cases) {
    harness::FakeTerminal t(c.answer);
    std::string typed;
    const WidthProbe probe = probe_ambiguous_width(t.keyboard(), t.screen(), 20, typed);
    EXPECT_EQ(probe.width, c.width) << c.what;
    EXPECT_EQ(probe.origin, c.origin) << c.what;
    EXPECT_EQ(typed, c.typed_ahead) << c.what;
    EXPECT_EQ(t.written(), c.written) << c.what;
  }
}

// Read whole or in two pieces split anywhere, the same reports and keys.
TEST(AmbiguousWidth, CursorReportsTakenOutOfInputHoweverSplit) {
  struct Case {
    const char* what;
    std::string input;
    std::vector<CursorReport> reports;
    std::string keys;
    std::string left;  // cut off at the end, waiting for more
  };
  // In the sequence cut off by a report, taking out 12;7 joins the pieces around it into text that
  // looks like another report. It must stay in the keys and not be counted.
  const Case cases[] = {
      {"keys around a report", "x\x1b[12;34Ry", {{12, 34}}, "xy", ""},
      {"a key sequence is no report", "\x1b[1;5C\x1b[3;4R", {{3, 4}}, "\x1b[1;5C", ""},
      {"a report cut off at the end waits", "a\x1b[3;4", {}, "a", "\x1b[3;4"},
      {"a lone ESC at the end waits", "a\x1b", {}, "a", "\x1b"},
      {"a sequence cut off by a report", "\x1b[1\x1b[12;7R2;7R", {{12, 7}}, "\x1b[12;7R", ""},
      {"ESC ESC: the first is a key", "\x1b\x1b[5;1R", {{5, 1}}, "\x1b", ""},
      {"an empty field", "\x1b[;1R\x1b[1;R", {}, "\x1b[;1R\x1b[1;R", ""},
      {"five digits are no report", "\x1b[12345;1R", {}, "\x1b[12345;1R", ""},
  };
  for (const Case& c : cases) {
    for (std::size_t k = 0; k <= c.input.size(); ++k) {
      std::string input = c.input.substr(0, k);
      std::string keys;
      std::vector<CursorReport> reports = take_cursor_reports(input, keys);
      // The unfinished tail stays in the input, so the second piece has to be appended to it, not
      // replace it.
      input += c.input.substr(k);
      for (const CursorReport& r : take_cursor_reports(input, keys)) reports.push_back(r);
      EXPECT_EQ(reports, c.reports) << c.what << ", split at " << k;
      EXPECT_EQ(keys, c.keys) << c.what << ", split at " << k;
      EXPECT_EQ(input, c.left) << c.what << ", split at " << k;
    }
  }
}

TEST(AmbiguousWidth, DoubleByteCharactersKeepTwoColumns) {
  struct Case {
    std::string character;
    AmbiguousWidth width;
    std::string text;
  };
  // For UNKNOWN the cursor is saved, two blanks are printed, and it is restored before and after
  // the character; moving right by 2 then ends in the same column whichever width was drawn.
  const Case cases[] = {
      {"年", AmbiguousWidth::NARROW, "年"},  // wide everywhere: unchanged
      {"年", AmbiguousWidth::UNKNOWN, "年"},
      {"★", AmbiguousWidth::WIDE, "★"},
      {"★", AmbiguousWidth::NARROW, "★ "},
      {"→", AmbiguousWidth::NARROW, "→ "},
      {"■", AmbiguousWidth::NARROW, "██"},
      {"■", AmbiguousWidth::WIDE, "■"},
      {"◇", AmbiguousWidth::UNKNOWN,
       "\x1b"
       "7  \x1b"
       "8◇\x1b"
       "8\x1b[2C"},
  };
  for (const Case& c : cases) EXPECT_EQ(two_column_text(c.character, c.width), c.text) << c.text;
}

}  // namespace
}  // namespace platform

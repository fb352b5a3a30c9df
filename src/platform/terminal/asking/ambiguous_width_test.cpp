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
  const std::string erase = "\x1b[6n■\x1b[6n\x1b[5;1H\x1b[K";
  const CursorReport origin{5, 1};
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

TEST(AmbiguousWidth, CursorReportsTakenOutOfInput) {
  std::string input = "x\x1b[12;34Ry\x1b[1;5C\x1b[3;4";
  EXPECT_EQ(take_cursor_reports(input), (std::vector<CursorReport>{{12, 34}}));
  EXPECT_EQ(input, "xy\x1b[1;5C\x1b[3;4");  // a key and an unfinished report stay
  input += "R";
  EXPECT_EQ(take_cursor_reports(input), (std::vector<CursorReport>{{3, 4}}));
  EXPECT_EQ(input, "xy\x1b[1;5C");
}

TEST(AmbiguousWidth, DoubleByteCharactersKeepTwoColumns) {
  struct Case {
    std::string character;
    AmbiguousWidth width;
    std::string text;
  };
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

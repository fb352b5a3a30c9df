/*
 * Checks how the width of ambiguous characters is learned from a terminal's cursor reports and how
 * characters are then sent to fill two columns. Pipes play the terminal, with the answers queued
 * beforehand, so the probe can be tested without a real one. The other tests work on plain
 * strings: one separates reports from keys, the other compares the text sent for each width.
 */
#include "platform/terminal/ambiguous_width.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace platform {
namespace {

// A terminal stand-in: what it answers is in the input pipe before the
// probe starts; what the probe writes is read back from the output pipe.
struct FakeTerminal {
  int input[2];
  int output[2];
  FakeTerminal(std::string_view answer) {
    EXPECT_EQ(pipe(input), 0);
    EXPECT_EQ(pipe(output), 0);
    // The answer has to fit in the pipe's buffer, as nobody reads yet. The write end stays open,
    // so a missing answer looks like a silent terminal and not like end of input.
    EXPECT_EQ(write(input[1], answer.data(), answer.size()), static_cast<ssize_t>(answer.size()));
  }
  ~FakeTerminal() {
    for (int fd : {input[0], input[1], output[0], output[1]}) close(fd);
  }
  std::string written() {
    // Without closing the write end, the read loop would block instead of meeting end of file. The
    // -1 keeps the destructor from closing a descriptor number that may have been reused.
    close(output[1]);
    output[1] = -1;
    std::string all;
    char buffer[256];
    for (ssize_t n; (n = read(output[0], buffer, sizeof buffer)) > 0;) {
      all.append(buffer, static_cast<std::size_t>(n));
    }
    return all;
  }
};

TEST(AmbiguousWidth, ProbeReadsTheTerminalsAnswer) {
  struct Case {
    const char* what;
    std::string answer;
    AmbiguousWidth width;
    std::string typed_ahead;
    std::string written;
  };
  // What a probe sends once the first report says 5;1: the square, a second request, then a return
  // to that position and an erase to the end of the line.
  const std::string erase = "\x1b[6n■\x1b[6n\x1b[5;1H\x1b[K";
  // The width is the difference between the two reported columns: 1 to 2 is narrow, 1 to 3 is
  // wide. A second report on another row gives no usable difference.
  const Case cases[] = {
      {"narrow", "\x1b[5;1R\x1b[5;2R", AmbiguousWidth::NARROW, "", erase},
      {"wide", "\x1b[5;1R\x1b[5;3R", AmbiguousWidth::WIDE, "", erase},
      {"keys typed ahead kept", "a\x1b[5;1R\x1b[Cb\x1b[5;2R", AmbiguousWidth::NARROW, "a\x1b[Cb",
       erase},
      {"no answer", "", AmbiguousWidth::UNKNOWN, "", "\x1b[6n"},
      {"no second answer", "\x1b[5;1R", AmbiguousWidth::UNKNOWN, "", erase},
      {"wrapped to the next row", "\x1b[5;1R\x1b[6;1R", AmbiguousWidth::UNKNOWN, "", erase},
  };
  for (const Case& c : cases) {
    // Each case gets new pipes, so bytes left unread by one cannot answer the next.
    FakeTerminal t(c.answer);
    std::string typed;
    EXPECT_EQ(probe_ambiguous_width(t.input[0], t.output[1], 20, typed), c.width) << c.what;
    EXPECT_EQ(typed, c.typed_ahead) << c.what;
    EXPECT_EQ(t.written(), c.written) << c.what;
  }
}

TEST(AmbiguousWidth, CursorReportsTakenOutOfInput) {
  std::string input = "x\x1b[12;34Ry\x1b[1;5C\x1b[3;4";
  EXPECT_EQ(take_cursor_reports(input), (std::vector<CursorReport>{{12, 34}}));
  EXPECT_EQ(input, "xy\x1b[1;5C\x1b[3;4");  // a key and an unfinished report stay
  // The missing final byte completes 3;4, which shows that the unfinished report was kept whole.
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
  // For an unknown width the cursor is saved, two blanks are written, the character is drawn over
  // them, and the cursor is restored and moved two columns on. The literal is split after \x1b
  // because a hex escape would take the digit 7 or 8 as part of itself.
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

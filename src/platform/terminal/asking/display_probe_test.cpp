/*
 * Feeds hand-written terminal answers to the reply reader and checks which display they lead to.
 * In the table tests the bytes go through take_display_replies into a DisplayReplies, which
 * choose_display then weighs together with the window size and the settings. Further tests build
 * those settings from a made-up environment, or let ask_terminal talk to a fake terminal and time
 * it. A DisplayReplies must be new for each batch: once it is finished, later bytes count as keys
 * and are no longer parsed.
 */
#include "platform/terminal/asking/display_probe.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>

#include "harness/fake_terminal.h"
#include "harness/xterm_js.h"

namespace platform {
namespace {

using Kind = PictureKind;

// Replies as Debian's terminals send them.
const std::string KITTY_OK = "\x1b_Gi=31;OK\x1b\\";
// Wraps the name as ESC P >| name ESC \, the form from which take_string_reply keeps the text
// after ">|" as the version.
std::string version(const std::string& name) {
  return "\x1bP>|" + name + "\x1b\\";
}
// The 4 in this list, absent from XTERM_DA1, is what lets a row expect sixel. The closing c
// finishes the batch, so this must be the last reply in a row: what follows it goes to the keys.
const std::string XTERM_VT340_DA1 = "\x1b[?63;1;2;4;6;9;15;16;22;28c";
const std::string XTERM_DA1 = "\x1b[?64;1;2;6;9;15;16;17;18;21;22;28c";
// Four-digit levels are scaled down to 0-255: ffff gives (65535 * 255 + 32767) / 65535 = 255.
const std::string WHITE = "\x1b]11;rgb:ffff/ffff/ffff\x1b\\";

struct Case {
  const char* what;
  std::string replies;
  WindowSize size = {25, 80, {0, 0}};
  DisplayMode display;
  // The bytes that are no replies and must survive for the program, in the order they were typed.
  std::string keys = "";
  // Also turns the kitty query off in the settings the loop builds.
  bool multiplexer = false;
};

// Every case read whole and byte by byte, as a slow terminal sends it.
TEST(DisplayProbe, RepliesOfRealTerminalsChooseTheDisplay) {
  const PixelSize cell8x17{8, 17};
  // In the display the second value is the cell and the third the sixel geometry, which stays
  // empty when the terminal told none or refused. The first row's 8 x 17 cell is 640 / 80 by 425 /
  // 25. Where only the kernel's pixels are known, 800 x 475 gives 10 x 19, while 80 x 25 would
  // mean cells of one pixel and gives none. Malformed replies are swallowed without setting a size
  // or colour and never reach the keys. Without a finished batch even a complete kitty answer
  // leaves braille.
  const Case cases[] = {
      {"xterm as a VT340",
       version("XTerm(379)") + "\x1b[?2;0;640;425S\x1b[?1;0;1024S" + XTERM_VT340_DA1,
       {25, 80, {644, 429}},  // the window's border counted
       {Kind::SIXEL, cell8x17, PixelSize{640, 425}}},
      {"xterm as a VT340 with window operations",
       version("XTerm(379)") + "\x1b[6;13;6t\x1b[4;325;480t\x1b[?2;0;480;325S\x1b[?1;0;1024S" +
           XTERM_VT340_DA1,
       {},
       {Kind::SIXEL, PixelSize{6, 13}, PixelSize{480, 325}}},
      {"xterm as a VT340 in 80 x 24, its default white background (measured here)",
       version("XTerm(379)") + "\x1b[?2;0;640;408S\x1b[?1;0;1024S" + WHITE + XTERM_VT340_DA1,
       {24, 80, {644, 412}},
       {Kind::SIXEL, cell8x17, PixelSize{640, 408}, Rgb{0, 0, 0}, true}},
      {"xterm plain", version("XTerm(379)") + "\x1b[?2;3S\x1b[?1;3S" + XTERM_DA1, {}, {}},
      {"xterm plain with window operations",
       version("XTerm(379)") + "\x1b[6;13;6t\x1b[4;325;480t\x1b[?2;3S\x1b[?1;3S" + XTERM_DA1,
       {},
       {Kind::BRAILLE, PixelSize{6, 13}}},
      {"kitty 0.26.5: below-text pictures misdrawn",
       KITTY_OK + version("kitty(0.26.5)") + "\x1b[6;17;8t\x1b[4;425;640t\x1b[?62;c",
       {},
       {Kind::BRAILLE, cell8x17}},
      {"kitty 0.26.5 under Xvfb (measured here)",
       KITTY_OK + version("kitty(0.26.5)") +
           "\x1b[6;18;9t\x1b[4;414;639t\x1b]11;rgb:0000/0000/0000\x1b\\\x1b[?62;c",
       {},
       {Kind::BRAILLE, PixelSize{9, 18}, {}, Rgb{0, 0, 0}}},
      {"kitty 0.35.2",
       KITTY_OK + version("kitty(0.35.2)") + "\x1b[6;17;8t\x1b[?62;c",
       {},
       {Kind::KITTY, cell8x17}},
      {"Ghostty", KITTY_OK + version("ghostty 1.1.3") + "\x1b[?62;22;52c", {}, {Kind::KITTY}},
      {"the kitty answer alone is not enough",
       KITTY_OK + version("WezTerm 20230712") + "\x1b[6;17;8t\x1b[?65;4;6;18;22c",
       {},
       {Kind::SIXEL, cell8x17}},
      {"foot",
       version("foot(1.13.1)") +
           "\x1b[6;17;8t\x1b[4;782;1272t\x1b[?2;0;1272;782S\x1b[?1;0;1024S\x1b[?62;4;22c",
       {46, 159, {1272, 782}},
       {Kind::SIXEL, cell8x17, PixelSize{1272, 782}}},
      {"mlterm: geometry refused, no version",
       "\x1b[6;19;10t\x1b[4;475;800t\x1b[?1;3;0S\x1b[?1;0;1024S"
       "\x1b[?63;1;2;3;4;6;7;15;18;22;29c",
       {},
       {Kind::SIXEL, PixelSize{10, 19}}},
      {"xterm.js 6 with its image addon, 15 px, a white theme (measured here)",
       "\x1b[6;18;9t\x1b[4;450;722t\x1b[?2;0;722;450S\x1b[?1;0;256S" + WHITE +
           "\x1b]4;0;rgb:2e2e/3434/3636\x1b\\\x1b[?62;4;9;22c",
       {25, 80, {0, 0}},
       {Kind::SIXEL, CellSize{CellSpan(722, 80), 18}, PixelSize{722, 450}, Rgb{0x2e, 0x34, 0x36},
        true}},
      {"tmux: braille whatever it says",
       version("tmux 3.3a") + "\x1b[?1;2c",
       {25, 80, {1280, 800}},  // tmux's invented 16 x 32 cells
       {Kind::BRAILLE, PixelSize{16, 32}},
       "",
       true},
      {"sixel, but the picture does not fit the geometry",
       "\x1b[6;17;8t\x1b[?2;0;600;400S\x1b[?62;4c",
       {},
       {Kind::BRAILLE, cell8x17, PixelSize{600, 400}}},
      {"sixel, too few colour registers",
       "\x1b[6;17;8t\x1b[?1;0;8S\x1b[?62;4c",
       {},
       {Kind::BRAILLE, cell8x17}},
      {"sixel without a cell size", "\x1b[?62;4c", {}, {}},
      {"sixel, the cell from the kernel's pixels",
       "\x1b[?62;4c",
       {25, 80, {800, 475}},
       {Kind::SIXEL, PixelSize{10, 19}}},
      {"an implausible kernel size ignored", "\x1b[?62;4c", {25, 80, {80, 25}}, {}},
      {"a light background: painted",
       KITTY_OK + version("kitty(0.35.2)") + WHITE + "\x1b[?62;c",
       {},
       {Kind::KITTY, {}, {}, Rgb{0, 0, 0}, true}},
      {"a dark background kept, 2-digit levels, BEL ended",
       "\x1b]11;rgb:30/0a/24\a\x1b[?62;4;22c",
       {},
       {Kind::BRAILLE, {}, {}, Rgb{0x30, 0x0a, 0x24}}},
      {"keys typed ahead kept in order",
       "a\x1b[A" + version("foot(1.13.1)") + "\x1b\x7f\x1b[6;17;8t\r\x1b[?62;4;22cq\x1b[B",
       {},
       {Kind::SIXEL, cell8x17},
       "a\x1b[A\x1b\x7f\rq\x1b[B"},
      {"garbage",
       "\x1bP\x1b\\\x1b_G;OK\x1b\\\x1b]11;rgb:zz/00/00\x1b\\\x1b[6;;8t\x1b[?;;c",
       {},
       {}},
      {"a string cut off by a key", "\x1bP>|fo\x1b[C" + XTERM_DA1, {}, {}, "\x1b[C"},
      {"a string cut off by Ctrl-C", "\x1bP>|fo\x03o\x1b\\" + XTERM_DA1, {}, {}, "\x03o\x1b\\"},
      {"Enter in an endless string", "\x1b]11;rgb:ff\r" + XTERM_DA1, {}, {}, "\r"},
      {"no device attributes, the cursor report after them",
       KITTY_OK + version("kitty(0.35.2)") + "\x1b[6;17;8t\x1b[3;1Rx",
       {},
       {Kind::KITTY, cell8x17},
       "x"},
      {"no device attributes: nothing trusted",
       KITTY_OK + version("kitty(0.35.2)") + WHITE,
       {},
       {Kind::BRAILLE, {}, {}, {}, false}},
  };
  for (const Case& c : cases) {
    // COLORFGBG names a dark background: what is painted is a test of its own.
    const DisplaySettings settings{
        .multiplexer = c.multiplexer, .kitty_query = !c.multiplexer, .light_background = false};
    // First pass: the whole batch lies in the input at once, so one call has to read it to the
    // end.
    DisplayReplies whole;
    std::string input = c.replies;
    std::string keys;
    take_display_replies(input, whole, keys);
    EXPECT_EQ(choose_display(whole, c.size, settings), c.display) << c.what;
    // A byte that was no reply is either in keys or still waiting in input, so joining the two
    // shows one that was lost, doubled or moved.
    EXPECT_EQ(keys + input, c.keys) << c.what;

    // Second pass: the three variables outlive the calls, because an incomplete sequence stays in
    // split_input until its last byte comes. Of ESC [6;17;8t the first eight bytes wait there, and
    // the t completes the reply.
    DisplayReplies split;
    std::string split_input;
    std::string split_keys;
    for (char b : c.replies) {
      split_input.push_back(b);
      take_display_replies(split_input, split, split_keys);
    }
    // Where a read happens to end must not change the outcome, so both passes expect the same
    // display and the same keys.
    EXPECT_EQ(choose_display(split, c.size, settings), c.display) << c.what << ", byte by byte";
    EXPECT_EQ(split_keys + split_input, c.keys) << c.what << ", byte by byte";
  }
}

// xterm.js's DOM renderer lays out cells of a fractional width, which CSI 16 t
// rounds; CSI 14 t and the sixel geometry tell the text area exactly. The
// picture spans the text area, to the pixel.
TEST(DisplayProbe, FractionalCellsComeFromTheTextArea) {
  DisplaySettings dark;  // as COLORFGBG tells it: nothing painted
  dark.light_background = false;
  for (const harness::XtermJsFont& f : harness::XTERM_JS_FONTS) {
    std::string input = harness::xterm_js_answers(f);
    DisplayReplies replies;
    std::string keys;
    take_display_replies(input, replies, keys);
    // The kernel tells no pixels here, so the cell can come only from the replies and the 25 rows
    // and 80 columns.
    const DisplayMode display = choose_display(replies, {25, 80, {0, 0}}, dark);
    // The width is the text area shared out over 80 columns, fraction kept. An area of 722 makes
    // 9.025 pixels a column; the rounded 9 would cover only 720 and leave two pixels over.
    const CellSize cell{CellSpan(f.area, 80), 18};
    EXPECT_EQ(display, (DisplayMode{Kind::SIXEL, cell, PixelSize{f.area, 450}})) << f.px;
    // An assertion that ends the test, since the next two lines dereference the optional.
    ASSERT_TRUE(display.cell) << f.px;
    // The edge after the last column must fall exactly on the end of the text area, with no
    // rounding error gathered along the row.
    EXPECT_EQ(display.cell->width.edge(80), f.area) << f.px;
    EXPECT_EQ(display.cell->rounded(), (PixelSize{f.rounded, 18})) << f.px;
  }
  struct Source {
    const char* what;
    std::string replies;
    WindowSize size;
    std::optional<CellSize> cell;
  };
  // The text area wins when its division agrees with the rounded cell: 842 / 100 is 8.42, which
  // fits the 8 told. 700 / 80 is 8.75, which does not, so the 8 x 17 told stands. With 0 rows and
  // columns there is nothing to divide by.
  const Source sources[] = {
      {"more columns than the program's",
       "\x1b[6;18;8t\x1b[4;450;842t",
       {25, 100, {0, 0}},
       CellSize{CellSpan(842, 100), 18}},
      {"no rounded cell told",
       "\x1b[4;450;674t",
       {25, 80, {0, 0}},
       CellSize{CellSpan(674, 80), 18}},
      {"a text area that disagrees with the cell told: the cell",
       "\x1b[6;17;8t\x1b[4;425;700t",
       {25, 80, {0, 0}},
       PixelSize{8, 17}},
      {"the rows and columns unknown: the cell told",
       "\x1b[6;18;8t\x1b[4;450;674t",
       {0, 0, {0, 0}},
       PixelSize{8, 18}},
      {"a sixel geometry larger than the text area divides no cells",
       "\x1b[?2;0;1000;1000S",
       {25, 80, {0, 0}},
       std::nullopt},
  };
  for (const Source& c : sources) {
    DisplayReplies replies;
    // The attributes finish the batch, without which the sizes would not be used, and their 4
    // offers sixel.
    std::string input = c.replies + "\x1b[?62;4c";
    std::string keys;
    take_display_replies(input, replies, keys);
    EXPECT_EQ(choose_display(replies, c.size, {}).cell, c.cell) << c.what;
  }
}

// The environment: the override and where the kitty query would do harm.
TEST(DisplayProbe, EnvironmentSettings) {
  struct Setting {
    std::map<std::string, std::string> variables;
    bool multiplexer;
    bool kitty_query;
    std::optional<Kind> forced;
    // Whether a message about the override's value is expected; its wording is checked once, after
    // the loop.
    bool complaint;
  };
  // TMUX, STY or a TERM starting with screen or tmux marks a multiplexer and stops the kitty
  // query; TERM=linux stops the query alone. An override leaves both as the other variables set
  // them: sixel under TMUX still counts as a multiplexer. Names are matched with their case, so
  // "Sixel" forces nothing and is complained about.
  const Setting cases[] = {
      {{{"TERM", "xterm-256color"}}, false, true, std::nullopt, false},
      {{{"TERM", "xterm"}, {"TMUX", "/tmp/tmux-0/default,1,0"}}, true, false, std::nullopt, false},
      {{{"TERM", "screen.xterm-256color"}}, true, false, std::nullopt, false},
      {{{"TERM", "tmux-256color"}}, true, false, std::nullopt, false},
      {{{"STY", "1234.pts-0.host"}}, true, false, std::nullopt, false},
      {{{"TERM", "linux"}}, false, false, std::nullopt, false},
      {{{"TOV_GRAPHICS", "kitty"}}, false, true, Kind::KITTY, false},
      {{{"TOV_GRAPHICS", "sixel"}, {"TMUX", "x"}}, true, false, Kind::SIXEL, false},
      {{{"TOV_GRAPHICS", "braille"}}, false, true, Kind::BRAILLE, false},
      {{{"TOV_GRAPHICS", "auto"}}, false, true, std::nullopt, false},
      {{{"TOV_GRAPHICS", "Sixel"}}, false, true, std::nullopt, true},
  };
  for (const Setting& c : cases) {
    // The variables come from the row through this lookup, so the shell the test runs in has no
    // influence. A name the row lacks is reported as unset.
    const DisplaySettings s =
        display_settings([&](std::string_view name) -> std::optional<std::string> {
          const auto found = c.variables.find(std::string(name));
          if (found == c.variables.end()) return std::nullopt;
          return found->second;
        });
    // Needs at least one variable in the row. The map is sorted, so the row with TMUX and
    // TOV_GRAPHICS is labelled TMUX=x.
    const std::string what = c.variables.begin()->first + "=" + c.variables.begin()->second;
    EXPECT_EQ(s.multiplexer, c.multiplexer) << what;
    EXPECT_EQ(s.kitty_query, c.kitty_query) << what;
    EXPECT_EQ(s.forced, c.forced) << what;
    EXPECT_EQ(!s.complaint.empty(), c.complaint) << what;
  }
  // This lookup gives the same value for whatever name is asked. ESC and BEL must come out as ?,
  // or printing the complaint would set the terminal's title.
  const DisplaySettings odd = display_settings(
      [](std::string_view) -> std::optional<std::string> { return "\x1b]0;title\a"; });
  EXPECT_EQ(odd.complaint,
            "tov: TOV_GRAPHICS=?]0;title? is none of kitty, sixel, braille, auto; "
            "the terminal decides\n");
}

TEST(DisplayProbe, TheOverrideWins) {
  DisplayReplies kitty;
  std::string input = KITTY_OK + version("kitty(0.35.2)") + "\x1b[6;17;8t\x1b[?62;c";
  std::string keys;
  take_display_replies(input, kitty, keys);
  // Nothing answered, and the batch not finished either.
  const DisplayReplies silent;
  const WindowSize size{25, 80, {0, 0}};
  // The values are positional and must follow the order of DisplaySettings' members; two swapped
  // flags would still compile.
  const auto forced = [](Kind kind, bool multiplexer = false) {
    return DisplaySettings{multiplexer, !multiplexer, kind, "", false};
  };
  EXPECT_EQ(choose_display(kitty, size, forced(Kind::BRAILLE)).kind, Kind::BRAILLE);
  // Kitty is forced although nothing answered and a multiplexer is in between.
  EXPECT_EQ(choose_display(silent, size, forced(Kind::KITTY, true)).kind, Kind::KITTY);
  // A forced sixel display takes the best cell size there is, and no limit.
  EXPECT_EQ(choose_display(kitty, size, forced(Kind::SIXEL)),
            (DisplayMode{Kind::SIXEL, PixelSize{8, 17}}));
  // 644 / 80 is 8.05 and 429 / 25 is 17.16, taken as whole pixels: 8 x 17.
  EXPECT_EQ(choose_display(silent, {25, 80, {644, 429}}, forced(Kind::SIXEL)),
            (DisplayMode{Kind::SIXEL, PixelSize{8, 17}}));
  // With no size from the replies or the kernel, 8 x 16 is assumed.
  EXPECT_EQ(choose_display(silent, size, forced(Kind::SIXEL)),
            (DisplayMode{Kind::SIXEL, PixelSize{8, 16}}));
  // 80 columns of 8 pixels need 640, far more than the 100 told here. Unforced, that would rule
  // sixel out; forced, the geometry is left out of the result as well.
  DisplayReplies small;
  input = "\x1b[6;17;8t\x1b[?2;0;100;100S\x1b[?62;4c";
  take_display_replies(input, small, keys);
  EXPECT_EQ(choose_display(small, size, forced(Kind::SIXEL)),
            (DisplayMode{Kind::SIXEL, PixelSize{8, 17}}));
}

// Everything asked in one write; the wait ends with the last answer, or at
// the bound with what came. Keys typed meanwhile are kept, in order.
TEST(DisplayProbe, OneWriteAndOneWait) {
  // The cursor before and after the square: same row, column 3 then 4, so it went one column on.
  const std::string narrow = "\x1b[5;3R\x1b[5;4R";
  struct IoCase {
    const char* what;
    std::string answer;
    bool kitty_query;
    bool finished;
    AmbiguousWidth width;
    // What must follow the earlier contents of typed, including a sequence still incomplete when
    // the time ran out.
    std::string typed_ahead;
    // Three cursor reports are asked for, two around the square and one at the end; each one read
    // takes one off. A report that comes after the attributes is left among the keys and not
    // counted, so 1 stays owed.
    int reports_owed;
  };
  // From column 3, reaching 4 is narrow and 5 is wide; 6 means three columns and tells no width,
  // nor does a second report on another row.
  const IoCase cases[] = {
      {"answered", "x" + narrow + KITTY_OK + XTERM_VT340_DA1 + "y\x1b[5;3R", true, true,
       AmbiguousWidth::NARROW, "xy\x1b[5;3R", 1},
      {"wide, no kitty query", "\x1b[5;3R\x1b[5;5R\x1b[?62;4c\x1b[5;3R", false, true,
       AmbiguousWidth::WIDE, "\x1b[5;3R", 1},
      {"a single-byte terminal: three columns", "\x1b[5;3R\x1b[5;6R\x1b[?62c", true, true,
       AmbiguousWidth::UNKNOWN, "", 1},
      {"wrapped to the next row", "\x1b[5;80R\x1b[6;1R\x1b[?62c", true, true,
       AmbiguousWidth::UNKNOWN, "", 1},
      {"no attributes: the last cursor report ends the wait", narrow + "x\x1b[5;3Ry", true, true,
       AmbiguousWidth::NARROW, "xy", 0},
      {"only the width came in time", narrow + "\x1bP>|fo", true, false, AmbiguousWidth::NARROW,
       "\x1bP>|fo", 1},
      {"no answer", "", true, false, AmbiguousWidth::UNKNOWN, "", 3},
      {"attributes but no cursor reports", "k\x1b[?62;4c", true, true, AmbiguousWidth::UNKNOWN, "k",
       3},
  };
  for (const IoCase& c : cases) {
    harness::FakeTerminal t(c.answer);
    // Bytes already there must stay in front of those typed during the wait.
    std::string typed = "before";
    // A steady clock, since a change of the system time would spoil the measured wait.
    const auto start = std::chrono::steady_clock::now();
    const DisplayReplies r = ask_terminal(t.keyboard(), t.screen(), 50, c.kitty_query, typed);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(r.finished, c.finished) << c.what;
    EXPECT_EQ(square_width(r), c.width) << c.what;
    EXPECT_EQ(r.reports_owed, c.reports_owed) << c.what;
    EXPECT_EQ(typed, "before" + c.typed_ahead) << c.what;
    EXPECT_EQ(t.written(), start_queries(c.kitty_query)) << c.what;
    if (c.finished) {
      // Below the 50 ms bound, so passing shows that the last answer ended the wait and not the
      // timeout.
      EXPECT_LT(waited, std::chrono::milliseconds(40)) << c.what;
    } else {
      EXPECT_GE(waited, std::chrono::milliseconds(50)) << c.what;
      EXPECT_LT(waited, std::chrono::milliseconds(500)) << c.what;
    }
  }
  // The order matters: terminals answer in turn, so the device attributes, and after them the
  // cursor report, can close the batch only if they are asked last.
  EXPECT_EQ(display_queries(true),
            "\x1b_Gi=31,s=1,v=1,a=q,t=d,f=24;AAAA\x1b\\\x1b[>0q\x1b[16t\x1b[14t"
            "\x1b[?2;1;0S\x1b[?1;1;0S\x1b]11;?\x1b\\\x1b]4;0;?\x1b\\\x1b[c\x1b[6n");
  // The square between two reports, the cursor back and all after it erased.
  EXPECT_EQ(start_queries(false),
            "\x1b"
            "7\x1b[6n■\x1b[6n" +
                display_queries(false) +
                "\x1b"
                "8\x1b[J");
}

// A light background is painted: as the terminal tells it, else as COLORFGBG's
// last field names it (urxvt answers no background query); neither (tmux on
// any terminal), painted too.
TEST(DisplayProbe, LightBackgroundsArePainted) {
  struct Light {
    const char* colours;  // COLORFGBG, if set
    std::string background_reply;
    bool painted;
    // The palette's black if painted, else the background the terminal told; empty if only
    // COLORFGBG called it dark.
    std::optional<Rgb> background;
  };
  const std::string black = "\x1b]11;rgb:0000/0000/0000\x1b\\";
  // The greys bebe and b0b0 lie on either side of the limit between light and dark. In COLORFGBG
  // 0, 8 and 9 count as dark and 7, 11 and 15 as light; a last field that is no number from 0 to
  // 15 tells nothing, which means painted. Palette colour 0 replaces black only in a painted
  // display, whichever of the two replies came first. A colour with just two levels is ignored.
  const Light cases[] = {
      {nullptr, WHITE, true, Rgb{}},
      {nullptr, "\x1b]11;rgb:bebe/bebe/bebe\a", true, Rgb{}},
      {nullptr, "\x1b]11;rgb:b0b0/b0b0/b0b0\a", false, Rgb{0xb0, 0xb0, 0xb0}},
      {nullptr, "", true, Rgb{}},
      {"0;default;15", "", true, Rgb{}},  // urxvt's default black on white
      {"0;7", "", true, Rgb{}},
      {"0;11", "", true, Rgb{}},
      {"15;0", "", false, std::nullopt},
      {"7;8", "", false, std::nullopt},
      {"0;9", "", false, std::nullopt},  // bright red is dark
      {"0;default", "", true, Rgb{}},
      {"0;16", "", true, Rgb{}},
      {"0;-1", "", true, Rgb{}},
      {"0;15x", "", true, Rgb{}},
      {"", "", true, Rgb{}},
      {"15", "", true, Rgb{}},
      {"0;15", black, false, Rgb{}},  // the terminal's answer wins
      {"15;0", WHITE, true, Rgb{}},
      // A painted cell's black is the palette's colour 0: xterm.js's, foot's.
      {nullptr, WHITE + "\x1b]4;0;rgb:2e2e/3434/3636\x1b\\", true, Rgb{0x2e, 0x34, 0x36}},
      {nullptr, "\x1b]4;0;rgb:2222/2222/2222\a" + WHITE, true, Rgb{0x22, 0x22, 0x22}},
      {"15;0", "\x1b]4;0;rgb:22/22/22\a", false, std::nullopt},
      {nullptr, black + "\x1b]4;0;rgb:2222/2222/2222\a", false, Rgb{}},
      {nullptr, WHITE + "\x1b]4;1;rgb:2222/2222/2222\a", true, Rgb{}},  // not colour 0
      {nullptr, WHITE + "\x1b]4;0;rgb:22/22\a", true, Rgb{}},
  };
  for (const Light& c : cases) {
    // A null pointer must not reach std::string's constructor, so an unset variable gets a word of
    // its own.
    const std::string what = std::string(c.colours ? c.colours : "unset") + ", " +
                             (c.background_reply.empty() ? "no reply" : "a reply");
    const DisplaySettings settings =
        display_settings([&](std::string_view name) -> std::optional<std::string> {
          // An empty value is returned as set, which is a different row from the unset one.
          if (name == "COLORFGBG" && c.colours != nullptr) return c.colours;
          return std::nullopt;
        });
    DisplayReplies replies;
    // The attributes go last: they finish the batch, and a colour reply after them would be taken
    // for keys.
    std::string input = c.background_reply + "\x1b[?62;22c";
    std::string keys;
    take_display_replies(input, replies, keys);
    const DisplayMode display = choose_display(replies, {25, 80, {0, 0}}, settings);
    EXPECT_EQ(display.painted, c.painted) << what;
    EXPECT_EQ(display.background, c.background) << what;
  }
}

}  // namespace
}  // namespace platform

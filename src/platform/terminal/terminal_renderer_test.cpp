#include "platform/terminal/terminal_renderer.h"

#include <gtest/gtest.h>
#include <locale.h>

#include <cwchar>
#include <random>
#include <vector>

#include "platform/cp932.h"

namespace platform {
namespace {

std::string sj(std::string_view utf8) {
  return utf8_to_cp932(utf8);
}

// A small terminal emulator: what a UTF-8 terminal with wrapping off shows
// after the renderer's bytes, with ambiguous-width characters drawn narrow or
// wide. Writing outside the screen is recorded as a fault. Like xterm, it
// smears a block element into the cells beside it, until they are written.
// Like VTE, a cell keeps the foreground it was written or erased in, blank or
// not (its pen): a cursor over it shows in that colour.
class VirtualTerminal {
 public:
  struct Glyph {
    std::string text = " ";  // empty for the right half of a wide character
    int foreground = 0;
    bool reverse = false;
    bool operator==(const Glyph&) const = default;
  };

  VirtualTerminal(int rows, int columns, bool ambiguous_wide)
      : rows_(rows),
        columns_(columns),
        ambiguous_wide_(ambiguous_wide),
        grid_(static_cast<std::size_t>(rows * columns)),
        smeared_(grid_.size()),
        pens_(grid_.size()) {}

  void feed(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size();) {
      if (bytes[i] == '\x1b') {
        i = escape(bytes, i + 1);
      } else {
        std::size_t length = utf8_length(static_cast<unsigned char>(bytes[i]));
        put(std::string(bytes.substr(i, length)));
        i += length;
      }
    }
  }

  const Glyph& at(int row, int column) const { return grid_[index(row, column)]; }
  // The text of a row, wide characters once.
  std::string row_text(int row) const {
    std::string s;
    for (int c = 1; c <= columns_; ++c) s += at(row, c).text;
    return s;
  }
  int pen(int row, int column) const { return pens_[index(row, column)]; }
  // Cells smeared by a block element that is no longer beside them.
  int stale_smears() const {
    int n = 0;
    for (int r = 1; r <= rows_; ++r) {
      for (int c = 1; c <= columns_; ++c) {
        const bool beside_block =
            (c > 1 && is_block(at(r, c - 1).text)) || (c < columns_ && is_block(at(r, c + 1).text));
        n += smeared_[index(r, c)] && !beside_block;
      }
    }
    return n;
  }
  // Where two terminals differ first, for a readable failure; empty if nowhere.
  std::string difference(const VirtualTerminal& o) const {
    for (int r = 1; r <= rows_; ++r) {
      for (int c = 1; c <= columns_; ++c) {
        const Glyph &a = at(r, c), &b = o.at(r, c);
        if (a == b) continue;
        return "row " + std::to_string(r) + " column " + std::to_string(c) + ": \"" + a.text +
               "\" " + std::to_string(a.foreground) + (a.reverse ? "R" : "") + " vs \"" + b.text +
               "\" " + std::to_string(b.foreground) + (b.reverse ? "R" : "") + "\n" + row_text(r) +
               "\n" + o.row_text(r);
      }
    }
    return "";
  }
  int cursor_row = 1;
  int cursor_column = 1;
  bool cursor_visible = true;
  bool wrapping = true;
  int faults = 0;

 private:
  std::size_t index(int row, int column) const {
    return static_cast<std::size_t>((row - 1) * columns_ + (column - 1));
  }
  static bool is_block(const std::string& text) {
    return text.size() == 3 && text.compare(0, 2, "\xE2\x96") == 0 &&
           static_cast<unsigned char>(text[2]) <= 0x9F;
  }
  static std::size_t utf8_length(unsigned char b) {
    return b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
  }
  int width(const std::string& text) const {
    static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    std::mbstate_t state{};
    wchar_t wc = 0;
    const locale_t previous = uselocale(utf8);
    std::mbrtowc(&wc, text.data(), text.size(), &state);
    const int w = ::wcwidth(wc);
    uselocale(previous);
    const bool braille = wc >= 0x2800 && wc <= 0x28FF;
    const bool katakana = wc >= 0xFF61 && wc <= 0xFF9F;
    if (w == 1 && wc >= 0x80 && !braille && !katakana && ambiguous_wide_) return 2;
    return w;
  }
  void erase(int row, int column) {
    Glyph& g = grid_[index(row, column)];
    if (g.text.empty() && column > 1) grid_[index(row, column - 1)] = Glyph{};
    if (!g.text.empty() && column < columns_ && grid_[index(row, column + 1)].text.empty()) {
      grid_[index(row, column + 1)] = Glyph{};
    }
    g = Glyph{};
  }
  void put(const std::string& text) {
    if (text == "\r") {
      cursor_column = 1;
      return;
    }
    if (text == "\b") {
      cursor_column = std::max(1, cursor_column - 1);
      return;
    }
    if (text == "\n") {
      if (cursor_row == rows_) ++faults;  // no scrolling here
      cursor_row = std::min(cursor_row + 1, rows_);
      return;
    }
    if (text.size() == 1 && static_cast<unsigned char>(text[0]) < 0x20) {
      ++faults;  // the renderer sends no other control codes
      return;
    }
    const int w = width(text);
    if (cursor_row < 1 || cursor_row > rows_ || cursor_column + w - 1 > columns_) {
      ++faults;
      return;
    }
    erase(cursor_row, cursor_column);
    if (w == 2) erase(cursor_row, cursor_column + 1);
    // A blank looks the same in any foreground colour unless reversed.
    const int foreground = text == " " && !reverse_ ? 0 : foreground_;
    grid_[index(cursor_row, cursor_column)] = Glyph{text, foreground, reverse_};
    if (w == 2) grid_[index(cursor_row, cursor_column + 1)] = Glyph{"", foreground_, reverse_};
    for (int k = 0; k < w; ++k) pens_[index(cursor_row, cursor_column + k)] = foreground_;
    for (int k = 0; k < w; ++k) smeared_[index(cursor_row, cursor_column + k)] = false;
    if (is_block(text)) {
      if (cursor_column > 1) smeared_[index(cursor_row, cursor_column - 1)] = true;
      if (cursor_column + w <= columns_) smeared_[index(cursor_row, cursor_column + w)] = true;
    }
    cursor_column = std::min(cursor_column + w, columns_);  // wrapping is off
    if (wrapping) ++faults;
  }
  std::size_t escape(std::string_view b, std::size_t i) {
    if (b[i] == '7' || b[i] == '8') {
      if (b[i] == '7')
        saved_ = {cursor_row, cursor_column};
      else
        std::tie(cursor_row, cursor_column) = saved_;
      return i + 1;
    }
    EXPECT_EQ(b[i], '[');
    std::size_t end = b.find_first_not_of("0123456789;?", i + 1);
    const std::string parameters(b.substr(i + 1, end - i - 1));
    std::vector<int> p;
    for (std::size_t at = parameters[0] == '?'; at <= parameters.size();) {
      std::size_t semi = std::min(parameters.find(';', at), parameters.size());
      p.push_back(semi == at ? 0 : std::stoi(parameters.substr(at, semi - at)));
      at = semi + 1;
    }
    auto arg = [&](std::size_t k, int otherwise) {
      return k < p.size() && p[k] != 0 ? p[k] : otherwise;
    };
    switch (b[end]) {
      case 'H':
        cursor_row = arg(0, 1);
        cursor_column = arg(1, 1);
        break;
      case 'G':
        cursor_column = arg(0, 1);
        break;
      case 'C':
        cursor_column = std::min(cursor_column + arg(0, 1), columns_);
        break;
      case 'D':
        cursor_column = std::max(cursor_column - arg(0, 1), 1);
        break;
      case 'A':
        cursor_row = std::max(cursor_row - arg(0, 1), 1);
        break;
      case 'B':
        cursor_row = std::min(cursor_row + arg(0, 1), rows_);
        break;
      case 'J':  // the whole screen, or from the cursor on
        for (std::size_t k = p[0] == 2 ? 0 : index(cursor_row, cursor_column); k < grid_.size();
             ++k) {
          grid_[k] = Glyph{};
          smeared_[k] = false;
          pens_[k] = foreground_;
        }
        break;
      case 'm':
        for (int v : p) {
          if (v == 0)
            foreground_ = 0, reverse_ = false;
          else if (v == 7)
            reverse_ = true;
          else if (v == 27)
            reverse_ = false;
          else if (v == 39)
            foreground_ = 0;
          else
            foreground_ = v;
        }
        break;
      case 'h':
      case 'l':
        if (parameters == "?25")
          cursor_visible = b[end] == 'h';
        else if (parameters == "?7")
          wrapping = b[end] == 'h';
        else
          ++faults;
        break;
      default:
        ++faults;
    }
    return end + 1;
  }

  int rows_, columns_;
  bool ambiguous_wide_;
  std::vector<Glyph> grid_;
  std::vector<bool> smeared_;
  std::vector<int> pens_;
  int foreground_ = 0;
  bool reverse_ = false;
  std::pair<int, int> saved_{1, 1};
};

constexpr DotGeometry CELL{8, 16};

struct Display {
  GlyphTable glyphs;
  TerminalRenderer renderer{glyphs};
  ScreenModel screen;
  GraphicsPlane plane;
  VirtualTerminal terminal;
  std::string last;

  Display(AmbiguousWidth width, bool terminal_wide = false, int rows = 25, int columns = 80,
          DotGeometry cell = CELL)
      : glyphs(width), terminal(rows, columns, terminal_wide) {
    plane.resize(80 * cell.cell_width, 25 * cell.cell_height);
    renderer.set_cell_geometry(cell);
    renderer.repaint(rows, columns);
  }
  // One frame after writing these program bytes.
  const std::string& show(std::string_view bytes = "", bool final = false) {
    screen.feed(bytes);
    last.clear();
    renderer.frame(screen, plane, final, last);
    terminal.feed(last);
    return last;
  }
};

TEST(TerminalRenderer, ComposesTextOverThePlane) {
  Display d(AmbiguousWidth::NARROW);
  d.plane.set(0, 0, 2);            // under "A": hidden by the text
  d.plane.set(8 * 2, 0, 2);        // under the blank at column 3: red
  d.plane.set(8 * 5 + 7, 15, 11);  // under the full-width space's second half
  d.plane.set(8 * 6, 0, 5);        // under a reversed blank: hidden
  d.show("\x1b[2JAB" + sj(" x　") + "\x1b[7m \x1b[0m\x1b[36m" + sj("年") + "\x1b[1v");
  const VirtualTerminal& t = d.terminal;
  EXPECT_EQ(t.row_text(1).substr(0, 16), "AB⠁x ⢀ 年  ");
  EXPECT_EQ(t.at(1, 3).foreground, 31);
  EXPECT_EQ(t.at(1, 6).foreground, 95);
  EXPECT_TRUE(t.at(1, 7).reverse);
  EXPECT_EQ(t.at(1, 8).foreground, 36);
  EXPECT_EQ(t.at(1, 8).text, "年");
  EXPECT_FALSE(t.cursor_visible);
  EXPECT_FALSE(t.wrapping);
  EXPECT_EQ(t.faults, 0);
}

TEST(TerminalRenderer, AmbiguousWidthCharactersKeepTheRowInPlace) {
  const std::string row = sj("■■ ■★→x◇y");
  struct Case {
    const char* what;
    AmbiguousWidth width;
    bool terminal_wide;
    std::string shown;
  };
  const Case cases[] = {
      {"narrow", AmbiguousWidth::NARROW, false, "████ ██★ → x◇ y"},
      {"wide", AmbiguousWidth::WIDE, true, "■■ ■★→x◇y"},
      {"unknown, drawn narrow", AmbiguousWidth::UNKNOWN, false, "■ ■  ■ ★ → x◇ y"},
      {"unknown, drawn wide", AmbiguousWidth::UNKNOWN, true, "■■ ■★→x◇y"},
  };
  for (const Case& c : cases) {
    Display d(c.width, c.terminal_wide);
    d.show("\x1b[2J\x1b[3;5H" + row);
    EXPECT_EQ(d.terminal.row_text(3).substr(0, 4 + c.shown.size()), "    " + c.shown) << c.what;
    // "x" and "y" in their own columns, 16 and 19, whatever the width
    EXPECT_EQ(d.terminal.at(3, 16).text, "x") << c.what;
    EXPECT_EQ(d.terminal.at(3, 19).text, "y") << c.what;
    EXPECT_EQ(d.terminal.faults, 0) << c.what;
  }
}

TEST(TerminalRenderer, SendsOnlyWhatChanged) {
  Display d(AmbiguousWidth::NARROW);
  d.show("\x1b[2J\x1b[1v\x1b[5;10Habcdefgh");
  EXPECT_EQ(d.show(), "");                                     // nothing new
  EXPECT_EQ(d.show("\x1b[5;10Habc"), "");                      // the same text again
  EXPECT_EQ(d.show("\x1b[5;12HX"), "\x1b[6DX");                // back along the row
  EXPECT_EQ(d.show("\x1b[5;10HY\x1b[5;14HZ"), "\b\b\bYbXdZ");  // a short gap is rewritten
  EXPECT_EQ(d.show("\x1b[5;10Hy\x1b[5;17Hz"), "\x1b[5Dy\x1b[6Cz");
  EXPECT_EQ(d.show("\x1b[36m\x1b[5;10Hq\x1b[0m"), "\x1b[8D\x1b[36mq");
  EXPECT_EQ(d.show("\x1b[9;1H\x1b[0v"), "\x1b[9H\x1b[?25h");
  d.plane.set(0, 0, 4);
  EXPECT_EQ(d.show(), "\x1b[H\x1b[32m⠁\x1b[9H");
}

// Block letters drawn narrow are full blocks, which smear into the cells
// beside them: when a block goes, those cells are written again.
TEST(TerminalRenderer, BlocksThatGoLeaveNoSmear) {
  struct Case {
    const char* what;
    std::string before;
    std::string after;
    bool plane = false;  // lit dots under row 6
  };
  const Case cases[] = {
      {"blocks go blank", "\x1b[6;10H" + sj("■■"), "\x1b[6;10H" + sj("　　")},
      {"one block of two goes", "\x1b[6;10H" + sj("■■"), "\x1b[6;12H  "},
      {"a block becomes text", "\x1b[6;10H" + sj("■"), "\x1b[6;10Hab"},
      {"at the ends of the row", "\x1b[6;1H" + sj("■") + "\x1b[6;79H" + sj("■"),
       "\x1b[6;1H  \x1b[6;79H  "},
      {"beside double-byte text", "\x1b[6;8H" + sj("年■年"), "\x1b[6;10H  "},
      {"over the plane", "\x1b[6;10H" + sj("■"), "\x1b[6;10H  ", true},
      {"the screen cleared", "\x1b[6;10H" + sj("■■") + "\x1b[7;10H" + sj("■"), "\x1b[2J"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Display d(AmbiguousWidth::NARROW);
    if (c.plane) {
      for (int x = 0; x < 80 * 8; ++x) d.plane.set(x, 5 * 16, 3);
    }
    d.show("\x1b[2J\x1b[1v");
    d.show(c.before);
    EXPECT_EQ(d.terminal.stale_smears(), 0);
    d.show(c.after);
    EXPECT_EQ(d.terminal.stale_smears(), 0);
    EXPECT_EQ(d.terminal.faults, 0);
    Display whole(AmbiguousWidth::NARROW);
    whole.screen = d.screen;
    whole.plane = d.plane;
    whole.show();
    EXPECT_EQ(d.terminal.difference(whole.terminal), "");
  }
}

TEST(TerminalRenderer, SmallTerminalShowsWhatFits) {
  Display d(AmbiguousWidth::NARROW, false, 10, 40);
  d.show("\x1b[2J\x1b[1;35H" + sj("あいうえお") + "\x1b[12;1Hbelow\x1b[10;38HABCDE");
  EXPECT_EQ(d.terminal.row_text(1), std::string(34, ' ') + "あいう");
  EXPECT_EQ(d.terminal.row_text(10).substr(37), "ABC");
  EXPECT_EQ(d.terminal.cursor_row, 10);
  EXPECT_EQ(d.terminal.cursor_column, 40);
  EXPECT_EQ(d.terminal.faults, 0);
}

TEST(TerminalRenderer, FinalFrameLeavesTheCursorWhereTheProgramDid) {
  Display d(AmbiguousWidth::NARROW);
  d.show("\x1b[2J\x1b[1v\x1b[10;25Hbye\x1b[22;1H\r\n");
  d.show("", true);
  EXPECT_EQ(d.terminal.cursor_row, 23);
  EXPECT_EQ(d.terminal.cursor_column, 1);
  EXPECT_EQ(d.renderer.restore_sequence(), "\x1b[0m\x1b[23H\x1b[?25h\x1b[?7h\x1b[J");
}

// Whatever the program leaves, the end puts the cursor at the start of a line
// below all it shows, for the shell's prompt, on cells in the terminal's own
// colours.
TEST(TerminalRenderer, EndLeavesTheCursorOnALineBelowTheProgramsText) {
  struct Case {
    const char* what;
    std::string program;
    int row;                   // where the prompt starts
    std::string earlier = "";  // a frame before
  };
  const Case cases[] = {
      {"^C after the key guide", "\x1b[24;1H" + sj("[→ ]..解説 ") + "^C", 25},
      {"the cursor amid the text", "\x1b[10;5Habc\x1b[20;1Hlast\x1b[10;8H", 21},
      {"at column 1 of the last text row", "\x1b[12;1Hlast\r", 13},
      {"a reversed blank last", "\x1b[5;1Hx\x1b[7m\x1b[18;3H \x1b[0m\x1b[6;1H", 19},
      {"below the text already", "\x1b[10;25Hbye\x1b[22;1H\r\n", 23},
      {"the farewell in colour over blanked text", "\x1b[2J\x1b[10;25Hbye\x1b[22;1H\r\n", 23,
       "\x1b[23;1Habc\x1b[24;1Hdef\x1b[36m\x1b[10;25Hxyz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Display d(AmbiguousWidth::NARROW);
    d.show("\x1b[2J\x1b[1v" + c.earlier);
    d.show(c.program);
    d.show("", true);
    d.terminal.feed(d.renderer.restore_sequence());
    EXPECT_EQ(d.terminal.cursor_row, c.row);
    EXPECT_EQ(d.terminal.cursor_column, 1);
    EXPECT_TRUE(d.terminal.cursor_visible);
    EXPECT_EQ(d.terminal.faults, 0);
    for (int row = c.row; row <= 25; ++row) {
      for (int column = 1; column <= 80; ++column) {
        ASSERT_EQ(d.terminal.pen(row, column), 0) << row << "," << column;
      }
    }
  }
}

// Random screens drawn frame by frame look the same as each drawn at once.
TEST(TerminalRenderer, DifferencesAddUpToTheWholeScreen) {
  const std::vector<std::string> pieces = {"a",       "xyz",      " ",        "   ",    sj("年月"),
                                           sj("■■"),  sj("★ ◇"),  sj("ｱｲ"),   sj("　"), "\x1b[7m",
                                           "\x1b[0m", "\x1b[33m", "\x1b[36m", "\b",     "\r\n",
                                           "\x1b[0v", "\x1b[1v"};
  for (const AmbiguousWidth width :
       {AmbiguousWidth::NARROW, AmbiguousWidth::WIDE, AmbiguousWidth::UNKNOWN}) {
    const bool wide = width == AmbiguousWidth::WIDE;
    std::mt19937 random(7);
    const DotGeometry small_cell{2, 4};  // one pixel a braille dot: keeps the test quick
    Display step(width, wide, 25, 80, small_cell);
    Display whole(width, wide, 25, 80, small_cell);  // repainted from scratch each round
    step.show("\x1b[2J");
    for (int round = 0; round < 60; ++round) {
      std::string bytes;
      for (int k = 0; k < 6; ++k) {
        bytes += "\x1b[" + std::to_string(random() % 26) + ";" + std::to_string(random() % 82) +
                 "H" + pieces[random() % pieces.size()];
      }
      if (random() % 40 == 0) bytes += "\x1b[2J";
      for (int k = 0; k < 20; ++k) {
        step.plane.set(static_cast<int>(random() % 160), static_cast<int>(random() % 100),
                       static_cast<std::uint8_t>(random() % 3 == 0 ? 0 : random() % 16));
      }
      step.show(bytes);
      whole.renderer.repaint(25, 80);
      whole.screen = step.screen;
      whole.plane = step.plane;
      whole.show();
      ASSERT_EQ(step.terminal.difference(whole.terminal), "") << "round " << round;
      ASSERT_EQ(step.terminal.faults, 0);
      ASSERT_EQ(step.terminal.stale_smears(), 0) << "round " << round;
      ASSERT_EQ(step.terminal.cursor_visible, step.screen.cursor_visible());
    }
  }
}

}  // namespace
}  // namespace platform

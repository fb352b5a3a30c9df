/*
 * Plays whole printing sessions from typed keys on a test machine and holds the printed pages
 * against the screen. PrintSession::run sets up the machine and its printer service, lets the
 * program play the script, then ends the print run. While the program runs, each printer call
 * reaches record, which notes the request and, when a copy finishes, stores the screen's text and
 * picture in copies. The tests call run first and then compare copies with the page files, or with
 * the runs a sink was handed.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "harness/graphics_calls.h"
#include "harness/kept_runs.h"
#include "harness/page_files.h"
#include "harness/session.h"
#include "model/date_state.h"
#include "platform/image/screen_image.h"
#include "platform/printer/kept_page.h"
#include "platform/printer/printer_service.h"

namespace {

using harness::Script;
using platform::DotRect;
using platform::RgbImage;
namespace fs = std::filesystem;

// The blanks at both ends count: trimmed cuts only the end of a row, and the year follows the last
// two directly.
const std::string LONG_HEADER = "  ** ＢＩＯＲＨＹＴＨＭ **  ";
const std::string KEY_GUIDE =
    "[終了]..終了   [ﾀﾌﾞ]..印刷   [空白]..翌月   [実行]..診断   [→]..解説";
// Confirms the command line's birthday and takes the current month.
const std::string TO_THE_CHART = "\r\r";

// The text without the blanks, half- and full-width, at its end.
std::string trimmed(std::string text) {
  // One blank goes per round, so a mixed tail of both widths is removed whole. An empty text ends
  // with neither and is returned as it is.
  for (;;) {
    if (text.ends_with(" ")) {
      text.pop_back();
    } else if (text.ends_with("　")) {
      // The full-width blank is three bytes in UTF-8; taking off a single byte would leave a
      // broken character.
      text.resize(text.size() - std::string_view("　").size());
    } else {
      return text;
    }
  }
}

std::string contents(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  // The empty braces are the end-of-stream iterator. A file that cannot be opened gives an empty
  // string, not an error.
  return {std::istreambuf_iterator<char>(in), {}};
}

// What the screen showed when a copy was finished.
struct Copy {
  std::string header;      // row 1 up to the legend, trimmed
  std::string info_row;    // row 16, trimmed
  std::string day_30;      // row 7, columns 76 and 77
  std::string box_rows{};  // rows 17 to 23, trimmed and joined
  int ticks = 0;           // vertical lines in the frame colour since the last clear
  RgbImage image{};        // the screen in paper colours, cropped as requested
};

// A whole session whose printer calls also go to a printer service writing
// into a scratch directory, or handing its runs to a sink, with the screen
// recorded at every copy.
class PrintSession {
 public:
  int run(const std::string& tail, const std::string& keys,
          platform::SystemDate date = {2026, 11, 21, 7}, platform::PageSink* sink = nullptr) {
    harness::prepare(m, {.command_tail = tail, .script = Script().type(keys), .date = date});
    m.use_printer_service(directory.path());
    m.printer_service()->send_runs_to(sink);
    // The callback holds this object's address, so the session must stay where it is while the
    // program runs. It is set before the run so that the first copy is recorded too.
    m.on_printer = [this](platform::TestMachine& t) { record(t); };
    const int status = harness::run(m);
    // Comes after the program has returned and before a test looks at the sink's runs.
    m.printer_service()->end_run();
    return status;
  }

  std::vector<fs::path> pages() const { return harness::page_files(directory.path()); }

  // Declared before the machine and so destroyed after it: the directory is still there while the
  // machine goes.
  harness::ScratchDirectory directory;
  platform::TestMachine m;
  std::vector<Copy> copies;

 private:
  void record(platform::TestMachine& t) {
    const platform::PrinterCall& call = t.printer.back();
    // The request comes with function 1 but the picture is taken at function 2, so the block is
    // kept between the calls, until another function 1 replaces it.
    if (call.kind == platform::PrinterCall::INTERRUPT && call.function == 1) request_ = call.block;
    if (call.kind != platform::PrinterCall::INTERRUPT || call.function != 2) return;
    Copy c{.header = trimmed(t.screen.text(1, 1, 45)),
           .info_row = trimmed(t.screen.text(16, 1, 80)),
           .day_30 = t.screen.text(7, 76, 77)};
    for (int row = 17; row <= 23; ++row) c.box_rows += trimmed(t.screen.text(row, 1, 80));
    for (const harness::Drawing& d : harness::drawings(t)) {
      // The drawings of earlier months are in the list too; starting again at a clear leaves only
      // the lines of the month now shown.
      if (d.what == "clear") c.ticks = 0;
      if (d.what == "line" && d.colour == 6 && d.values[0] == d.values[2]) ++c.ticks;
    }
    std::optional<DotRect> crop;
    // The top bit of the first byte asks for a part of the screen; without it crop stays empty. A
    // function 2 with no request before it makes at() throw.
    if ((request_.at(0) & 0x80) != 0) {
      // Low byte first: the bytes 0x40, 0x01 give 0x0140, or 320. The shift binds tighter than the
      // or. The four words end at offset 9, so a cropped request needs ten bytes.
      const auto word = [&](std::size_t at) { return request_.at(at) | request_.at(at + 1) << 8; };
      crop = DotRect{word(2), word(4), word(6), word(8)};
    }
    platform::ScreenImager imager;
    c.image = imager.compose(t.screen, t.driver.plane(), platform::ImageStyle::PAPER, crop).image;
    copies.push_back(std::move(c));
  }

  std::vector<std::uint8_t> request_;
};

TEST(PrintingSession, TwelveMonthsFromNovemberGiveTwelvePagesInOrder) {
  PrintSession s;
  s.run("1956,3,1", TO_THE_CHART + "\t誕生会\rC");
  const std::vector<fs::path> pages = s.pages();
  ASSERT_EQ(pages.size(), 12u);
  ASSERT_EQ(s.copies.size(), 12u);
  for (int i = 0; i < 12; ++i) {
    const int year = i < 2 ? 2026 : 2027;
    // Month 11 is index 10 counted from 0: i = 0 gives 11, i = 2 gives 12 % 12 + 1 = 1, where the
    // year changes, and i = 11 gives 10.
    const int month = (10 + i) % 12 + 1;
    SCOPED_TRACE(testing::Message() << year << "-" << month);
    const Copy& c = s.copies[static_cast<std::size_t>(i)];
    EXPECT_EQ(c.header,
              LONG_HEADER + std::to_string(year) + " 年 " + std::to_string(month) + " 月");
    EXPECT_EQ(c.info_row, "  誕生会");
    // The one February in the run is that of 2027, no leap year, so 28 needs no further case.
    const int days = month == 2                                              ? 28
                     : month == 4 || month == 6 || month == 9 || month == 11 ? 30
                                                                             : 31;
    EXPECT_EQ(c.ticks, days);
    EXPECT_EQ(c.day_30, days >= 30 ? "30" : "  ");
    const RgbImage page = harness::read_png(pages[static_cast<std::size_t>(i)]);
    EXPECT_EQ(page.width, 639);
    EXPECT_EQ(page.height, 256);
    EXPECT_TRUE(page.pixels == c.image.pixels);
  }
  // The chart screen goes on from the last month printed.
  EXPECT_EQ(chart_month.year, 2027);
  EXPECT_EQ(chart_month.month, 10);
  EXPECT_EQ(trimmed(s.m.screen.text(24, 2, 80)), KEY_GUIDE);
}

// A run kept for a queue holds the pages of the same run to files, each in a
// small part of its dots' bytes.
TEST(PrintingSession, TwelveMonthsKeptForAQueueAreThePageFilesInLittleMemory) {
  struct Case {
    const char* dot_mode;
    const char* paper_keys;  // the 8-dot mode asks for no memo
  };
  // The blank after the mode separates it from the birthday; the empty mode leaves the birthday
  // alone on the command line.
  for (const Case& c : {Case{"8 ", "\tC"}, Case{"", "\t\rC"}, Case{"30 ", "\t\rC"}}) {
    SCOPED_TRACE(std::string("dot mode ") + c.dot_mode);
    const std::string tail = std::string(c.dot_mode) + "1956,3,1";
    const std::string keys = TO_THE_CHART + c.paper_keys;
    PrintSession files;
    files.run(tail, keys);
    PrintSession kept;
    harness::KeptRuns sink;
    // The date repeats run's default, since the sink comes after it; both sessions must start from
    // the same month for their pages to match.
    kept.run(tail, keys, {2026, 11, 21, 7}, &sink);
    EXPECT_TRUE(kept.pages().empty());
    const std::vector<fs::path> pages = files.pages();
    ASSERT_EQ(pages.size(), 12U);
    ASSERT_EQ(sink.runs.size(), 1U);
    ASSERT_EQ(sink.runs[0].pages.size(), 12U);
    std::size_t dot_bytes = 0;
    std::size_t kept_bytes = 0;
    for (std::size_t i = 0; i < pages.size(); ++i) {
      const platform::KeptPage& page = sink.runs[0].pages[i];
      EXPECT_TRUE(platform::page_image(page).pixels == harness::read_png(pages[i]).pixels)
          << "page " << i + 1;
      dot_bytes += static_cast<std::size_t>(page.width) * static_cast<std::size_t>(page.height) * 3;
      kept_bytes += page.deflated.size() + page.palette.size() * sizeof(platform::Rgb);
    }
    // The limit holds for the twelve pages together. At 639 by 256 dots a page is 490752 bytes, so
    // the kept pages must average less than 24538.
    EXPECT_LT(kept_bytes * 20, dot_bytes);
  }
}

TEST(PrintingSession, ExecuteKeyPrintsTheWholeScreenWithItsBoxes) {
  PrintSession s;
  s.run("24 1956,3,1", TO_THE_CHART + "\t\r\r");
  ASSERT_EQ(s.copies.size(), 1u);
  ASSERT_EQ(s.pages().size(), 1u);
  EXPECT_EQ(s.copies[0].info_row, "  1956年 3月 1日(木) 生まれ");
  EXPECT_NE(s.copies[0].box_rows.find("11月の要注意日"), std::string::npos);
  EXPECT_NE(s.copies[0].box_rows.find("ミニ解説(1)"), std::string::npos);
  const RgbImage page = harness::read_png(s.pages()[0]);
  EXPECT_EQ(page.width, 960);
  EXPECT_EQ(page.height, 600);
  EXPECT_TRUE(page.pixels == s.copies[0].image.pixels);
}

TEST(PrintingSession, EscapeOrSpaceAtThePaperPromptPrintsNothing) {
  for (const char* key : {"\x1b", " "}) {
    // As an int the key shows as 27 or 32 in a failure message, not as a raw control character or
    // a blank.
    SCOPED_TRACE(testing::Message() << int{key[0]});
    PrintSession s;
    EXPECT_EQ(s.run("1956,3,1", TO_THE_CHART + "\t\r" + key), 1);
    // Not one printer call of any kind was made, which is stricter than finding no page.
    EXPECT_TRUE(s.m.printer.empty());
    EXPECT_TRUE(s.pages().empty());
    EXPECT_EQ(trimmed(s.m.screen.text(24, 2, 80)), KEY_GUIDE);
  }
}

TEST(PrintingSession, EightDotModeAsksForNoMemoAndPrintsTheChartArea) {
  PrintSession s;
  s.run("8 1956,3,1", TO_THE_CHART + "\t1");
  EXPECT_EQ(s.m.output.find(harness::sj("印刷メモ")), std::string::npos);
  ASSERT_EQ(s.copies.size(), 1u);
  ASSERT_EQ(s.pages().size(), 1u);
  const RgbImage page = harness::read_png(s.pages()[0]);
  EXPECT_EQ(page.width, 321);
  EXPECT_EQ(page.height, 256);
}

TEST(PrintingSession, AnExistingFileWithTheNextNameIsLeftAlone) {
  PrintSession s;
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // session starts.
  std::ofstream(s.directory.path() / "tov-print-000001.png") << "an earlier page";
  s.run("1956,3,1", TO_THE_CHART + "\t\r2");
  const std::vector<fs::path> pages = s.pages();
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(contents(pages[0]), "an earlier page");
  EXPECT_EQ(pages[1].filename(), "tov-print-000002.png");
  EXPECT_EQ(pages[2].filename(), "tov-print-000003.png");
  // The earlier file is pages[0], so page files run one ahead of the copies: pages[2] belongs to
  // copies[1].
  EXPECT_TRUE(harness::read_png(pages[2]).pixels == s.copies[1].image.pixels);
}

TEST(PrintingSession, UnwritableDirectoryRingsTheBellAndPrintsNothing) {
  PrintSession s;
  // Replaces the mode with one that has no write permission. Read and search stay, so the
  // directory can still be listed afterwards.
  fs::permissions(s.directory.path(), fs::perms::owner_read | fs::perms::owner_exec |
                                          fs::perms::others_read | fs::perms::others_exec);
  {
    // Mode bits do not stop a superuser, so the session runs within this guard's scope, which
    // closes before the results are checked.
    harness::WithoutOverride unprivileged;
    EXPECT_EQ(s.run("1956,3,1", TO_THE_CHART + "\t\r1"), 1);
  }
  EXPECT_EQ(s.m.printer_bells, 1);
  EXPECT_TRUE(s.pages().empty());
  // The bell is not the program's: its own output has none, and it goes on
  // as after a copy.
  EXPECT_EQ(s.m.output.find('\a'), std::string::npos);
  EXPECT_EQ(trimmed(s.m.screen.text(24, 2, 80)), KEY_GUIDE);
}

}  // namespace

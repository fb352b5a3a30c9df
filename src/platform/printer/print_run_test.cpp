/*
 * Covers how a run gets its title and reaches its sink: the month read from the screen, the title
 * made from two months, the parsing of queue names, and PrinterService gathering copies until
 * end_run. The last test drives the service through the same calls a printing program makes, with
 * a sink that records what it is given.
 */
#include "platform/printer/print_run.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness/kept_runs.h"
#include "harness/page_files.h"
#include "platform/printer/printer_service.h"
#include "platform/printer/queue_name.h"

namespace {

using platform::ChartMonth;

TEST(PrintRun, TheChartedMonthComesFromTheHeaderOnTheFirstRow) {
  struct Case {
    const char* name;
    const char* row_1;
    std::optional<ChartMonth> month;
  };
  const Case cases[] = {
      {"the wide header", "  ** \x82\x61\x82\x68 **  2026 \x94\x4e 12 \x8c\x8e",
       ChartMonth{2026, 12}},
      {"the 8-dot header", " <BIORHYTHM> 1999/3", ChartMonth{1999, 3}},
      {"no header", "", std::nullopt},
      {"a year alone", " <BIORHYTHM> 2026", std::nullopt},
      {"no month 13", " <BIORHYTHM> 2026/13", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::ScreenModel screen;
    // The escape sequence puts the cursor at row 1, column 1, the row charted_month reads. Each
    // case has a new screen, so no text is left over from the one before.
    screen.feed(std::string("\x1b[1;1H") + c.row_1);
    const std::optional<ChartMonth> month = platform::charted_month(screen);
    // Stops the case on a mismatch, so that both months hold a value when the fields are compared
    // below.
    ASSERT_EQ(month.has_value(), c.month.has_value());
    if (month) {
      EXPECT_EQ(month->year, c.month->year);
      EXPECT_EQ(month->month, c.month->month);
    }
  }
}

TEST(PrintRun, TitleNamesTheProgramAndTheMonths) {
  EXPECT_EQ(platform::run_title(ChartMonth{2026, 3}, ChartMonth{2026, 3}), "tov 2026-03");
  EXPECT_EQ(platform::run_title(ChartMonth{2026, 11}, ChartMonth{2027, 10}),
            "tov 2026-11 to 2027-10");
  EXPECT_EQ(platform::run_title(std::nullopt, std::nullopt), "tov");
}

TEST(PrintRun, QueueNamesFollowLp) {
  struct Case {
    const char* value;
    const char* name;
    const char* instance;
    const char* described;
  };
  // The word "default" becomes an empty name, and a slash parts the name from the instance.
  const Case cases[] = {
      {"default", "", "", "the default printer"},
      {"office", "office", "", "printer \"office\""},
      {"office/duplex", "office", "duplex", "printer \"office/duplex\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const platform::QueueName queue = platform::parse_queue_name(c.value);
    EXPECT_EQ(queue.name, c.name);
    EXPECT_EQ(queue.instance, c.instance);
    EXPECT_EQ(platform::describe(queue), c.described);
  }
}

// With a sink, the copies up to the end of a run reach it together, titled
// with the months the screen showed, and no page file is written. The sink
// hears of each run once, at its first copy, before the run reaches it.
TEST(PrintRun, TheServiceHandsEachRunToTheSinkWhenItEnds) {
  harness::ScratchDirectory directory;
  platform::ScreenModel screen;
  platform::GraphicsPlane plane;
  plane.resize(640, 400);
  int bells = 0;
  platform::PrinterService service(screen, plane, directory.path(), [&] { ++bells; });
  harness::KeptRuns sink;
  service.send_runs_to(&sink);
  // Ten bytes with code 34 and then 1 form a request the service accepts. The region bit is not
  // set, so the zeros are not read as a region and the whole screen is printed.
  const std::vector<std::uint8_t> request{34, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  // One copy as the program makes it: the request, the finish that prints the page, then the CR,
  // which the service ignores. The screen is cleared first so that an earlier header cannot supply
  // the month.
  auto copy = [&](const char* header) {
    screen.feed(std::string("\x1b[2J") + header);
    service.interrupt(1, 0, 1, request);
    service.interrupt(2, 0, 1, {});
    service.put(13);
  };
  // Ending a run that has no pages must neither begin nor deliver one.
  service.end_run();
  EXPECT_TRUE(sink.runs.empty());
  EXPECT_TRUE(sink.begun_after.empty());
  copy(" <BIORHYTHM> 2026/12");
  // One entry for the run, made at its first copy; the second copy must not add another.
  EXPECT_EQ(sink.begun_after, std::vector<std::size_t>{0});
  copy(" <BIORHYTHM> 2027/1");
  EXPECT_TRUE(sink.runs.empty());
  service.end_run();
  copy(" <BIORHYTHM> 2027/2");
  service.end_run();
  // The call before has already handed over the pages and left the run empty, so this one must
  // deliver nothing and the count stays at two.
  service.end_run();
  ASSERT_EQ(sink.runs.size(), 2U);
  // The second run began when one had been delivered, hence 0 and then 1.
  EXPECT_EQ(sink.begun_after, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(sink.runs[0].title, "tov 2026-12 to 2027-01");
  EXPECT_EQ(sink.runs[0].pages.size(), 2U);
  EXPECT_EQ(sink.runs[1].title, "tov 2027-02");
  ASSERT_EQ(sink.runs[1].pages.size(), 1U);
  EXPECT_EQ(sink.runs[1].pages[0].width, 640);
  EXPECT_TRUE(harness::page_files(directory.path()).empty());
  // The bell rings when a page cannot be made, so silence shows that all three copies succeeded.
  EXPECT_EQ(bells, 0);
}

}  // namespace

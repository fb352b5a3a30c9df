// A print run: the pages of one paper key (the screen, or one page for each
// of 1 to 12 months) and where they go when the run ends.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/printer/kept_page.h"
#include "platform/screen_model.h"

namespace platform {

inline constexpr const char* PROGRAM_NAME = "tov";

struct ChartMonth {
  int year = 0;
  int month = 0;
};

struct PrintRun {
  std::vector<KeptPage> pages;
  std::string title;  // the program's name and the month or months printed
};

// Takes each run when it ends, instead of page files.
class PageSink {
 public:
  virtual ~PageSink() = default;
  // A run has begun: its first page is made. What taking the run needs may
  // be made ready meanwhile.
  virtual void run_begins() {}
  virtual void take(PrintRun run) = 0;
};

// The month of the chart on the screen, read from its header on the first row
// (the year, then the month); nothing when the row shows none.
std::optional<ChartMonth> charted_month(const ScreenModel& screen);
// "tov 2026-12", "tov 2026-12 to 2027-11", or "tov" when no month is known.
std::string run_title(std::optional<ChartMonth> first, std::optional<ChartMonth> last);

}  // namespace platform

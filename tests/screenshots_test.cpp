// Screenshots for a reviewer: the title, the chart of each dot mode and the
// diagnosis box, written to the screenshots folder of the build.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "harness/screenshot.h"
#include "harness/session.h"

namespace {

using harness::Script;

// The first moment the program waits for a key with each screen showing. A
// pause in the script makes the program wait.
struct Moment {
  std::string name;
  int row;
  std::string text;  // UTF-8, somewhere in that row; empty: the first wait
};

const Moment MOMENTS[] = {
    {"title", 0, ""},
    {"chart", 24, "[終了]..終了"},
    {"diagnosis", 23, "Hit Any Key"},
};

bool showing(const platform::TestMachine& m, const Moment& moment) {
  return moment.text.empty() ||
         m.screen.row_text(moment.row).find(moment.text) != std::string::npos;
}

TEST(Screenshots, TitleChartAndDiagnosisOfEachDotMode) {
  const std::filesystem::path folder =
      std::filesystem::path(TOV_BINARY).parent_path() / "screenshots";
  std::filesystem::create_directories(folder);
  struct Mode {
    const char* word;
    const char* name;
  };
  for (const Mode& mode :
       {Mode{"8", "8"}, Mode{"", "16"}, Mode{"24", "24"}, Mode{"25", "25"}, Mode{"30", "30"}}) {
    SCOPED_TRACE(mode.name);
    platform::TestMachine m;
    harness::prepare(
        m,
        {.command_tail = std::string(mode.word) + " 1956,3,1",
         .script = Script().pause().type("\r").pause().type("\r").pause().type("\r5\r").pause()});
    std::map<std::string, std::string> written;  // moment: the file, or what failed
    m.on_wait = [&](platform::TestMachine& t) {
      for (const Moment& moment : MOMENTS) {
        if (written.contains(moment.name) || !showing(t, moment)) continue;
        const std::string path = (folder / (moment.name + "-" + mode.name + ".png")).string();
        const std::optional<platform::ImageError> error = harness::screenshot(t, path);
        written[moment.name] = error ? "error: " + error->message : path;
      }
    };
    harness::run(m);
    for (const Moment& moment : MOMENTS) {
      ASSERT_TRUE(written.contains(moment.name)) << moment.name << " never shown";
      const std::string& path = written[moment.name];
      EXPECT_TRUE(std::filesystem::file_size(path) > 0) << path;
    }
  }
}

}  // namespace

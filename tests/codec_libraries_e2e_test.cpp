// The real program on pipes, with the dynamic loader naming every object it
// maps: libpng, zlib and libdeflate are loaded only when a picture or a page
// is made, never by a session that makes neither. For a queue, the page
// files' libraries come when the run begins, before the printing module: a
// signal's rescue of the run must not have to load them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "harness/fixed_time.h"
#include "harness/shell.h"

namespace {

namespace fs = std::filesystem;
using harness::quoted;

struct Case {
  const char* what;
  std::vector<const char*> keys;  // typed 0.3 s apart
  std::vector<const char*> loaded;
  std::vector<const char*> not_loaded;
  bool queue = false;  // printing for a queue on a server that is not there
};

TEST(CodecLibraries, LoadedOnlyWhenAPageIsMade) {
  const Case cases[] = {
      {"nothing typed", {}, {}, {"libpng16.so", "libz.so", "libdeflate.so"}},
      {"the chart and a diagnosis",
       {"\\r", "\\r", "\\r", "15\\r", "\\033", "\\033"},
       {},
       {"libpng16.so", "libz.so", "libdeflate.so"}},
      {"a page printed",
       {"\\r", "\\r", "\\t", "\\r", "\\r", "\\033", "\\033"},
       {"libpng16.so", "libz.so"},
       {"libdeflate.so"}},
      {"a page printed for a queue",
       {"\\r", "\\r", "\\t", "\\r", "\\r", "\\033", "\\033"},
       {"libpng16.so", "libz.so"},
       {"libdeflate.so"},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    char name[] = "/tmp/tov-codecs-XXXXXX";
    const fs::path dir = mkdtemp(name);
    std::string typing = "(";
    for (const char* key : c.keys) typing += "sleep 0.3; printf " + quoted(key) + "; ";
    typing += "sleep 0.3)";
    const std::string queue =
        c.queue ? "TOV_PRINTER=tov-test CUPS_SERVER=" + quoted(dir / "no-server") + " " : "";
    harness::output_of("cd " + quoted(dir) + " && " + typing + " | " + queue +
                       "MDELAY=0 LD_DEBUG=files " + harness::fixed_time("@2026-03-15 12:00:00") +
                       TOV_BINARY + " 24 1956,3,1 >out 2>loader");
    const std::string loader = harness::read_file(dir / "loader");
    ASSERT_NE(loader.find("file=libc.so.6"), std::string::npos) << "the loader named nothing";
    for (const char* library : c.loaded) {
      EXPECT_NE(loader.find(std::string("file=") + library), std::string::npos) << library;
    }
    for (const char* library : c.not_loaded) {
      EXPECT_EQ(loader.find(std::string("file=") + library), std::string::npos) << library;
    }
    if (c.queue) {
      const std::size_t module =
          loader.find("file=" + (fs::path(TOV_BINARY).parent_path() / "tov-cups.so").string());
      ASSERT_NE(module, std::string::npos);
      EXPECT_LT(loader.find("file=libpng16.so"), module);
    }
    EXPECT_EQ(fs::exists(dir / "tov-print-000001.png"), !c.loaded.empty());
    fs::remove_all(dir);
  }
}

}  // namespace

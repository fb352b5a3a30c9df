#include "platform/printer/cups_printer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "harness/ipp_server.h"
#include "harness/page_files.h"
#include "harness/silent_server.h"
#include "platform/printer/kept_page.h"
#include "platform/printer/queue_name.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// A queue on a server that takes connections and never answers. Nothing is
// asked of it before a run begins; once one has, the server is asked while
// the pages are made, so that the run, taken two seconds later, has failed
// within one job's limit of its beginning, not of its end, and is written as
// files with the bell and a line that says why.
TEST(CupsPrinter, AsksTheQueueAsSoonAsARunBegins) {
  harness::ScratchDirectory scratch;
  const harness::SilentServer server(scratch.path() / "silent.sock");
  ASSERT_TRUE(server.listening());
  ASSERT_EQ(setenv("CUPS_SERVER", (scratch.path() / "silent.sock").c_str(), 1), 0);
  std::atomic<int> pages_written{0};
  std::atomic<bool> rung{false};
  std::mutex told_mutex;
  std::vector<std::string> told;
  platform::CupsPrinter printer(
      platform::parse_queue_name("tov-test"),
      {.write_page = [&](const platform::RgbImage&) { return ++pages_written > 0; },
       .ring_bell = [&] { rung = true; },
       .tell =
           [&](const std::string& line) {
             const std::lock_guard lock(told_mutex);
             told.push_back(line);
           }});
  EXPECT_FALSE(server.called(300ms));

  const Clock::time_point begun = Clock::now();
  printer.run_begins();
  EXPECT_TRUE(server.called(1000ms));
  std::this_thread::sleep_for(2s);
  const platform::IndexedImage page{2, 1, {1, 0}, {{0, 0, 0}, {255, 255, 255}}};
  printer.take({{platform::keep_page(page)}, "tov 2026-12"});
  while (!rung && Clock::now() - begun < 15s) std::this_thread::sleep_for(20ms);
  EXPECT_TRUE(rung);
  EXPECT_LT(Clock::now() - begun, platform::JOB_LIMIT + 1500ms);

  printer.finish();
  EXPECT_EQ(pages_written, 1);
  const std::lock_guard lock(told_mutex);
  ASSERT_EQ(told.size(), 1U);
  EXPECT_NE(told[0].find("did not answer in time"), std::string::npos) << told[0];
}

// An end by a signal while a run is being sent: the run is written as files,
// and its line tells whether the server had its whole document by then, in
// which case the run may have been printed as well.
TEST(CupsPrinter, AnEndWhileTheServerHoldsTheWholeDocumentSaysItMayHaveBeenPrinted) {
  harness::ScratchDirectory scratch;
  const harness::SilentServer silent(scratch.path() / "silent.sock");
  ASSERT_TRUE(silent.listening());
  harness::IppServer stalled({harness::IppServer::Document::STALLED_AFTER});
  ASSERT_TRUE(stalled.listening());
  struct Case {
    const char* name;
    std::string server;
    const char* told;
  };
  const Case cases[] = {
      {"no answer before the document", (scratch.path() / "silent.sock").string(),
       "was not printed on printer \"hostile\": the program ended before the print server took "
       "it; its pages were written as files instead"},
      {"the whole document unanswered", stalled.address(),
       "was not confirmed by printer \"hostile\": the program ended after the print server had "
       "the whole document, before it confirmed it; its pages were written as files, and it may "
       "also have been printed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(setenv("CUPS_SERVER", c.server.c_str(), 1), 0);
    std::atomic<int> pages_written{0};
    std::vector<std::string> told;
    {
      platform::CupsPrinter printer(
          platform::parse_queue_name(harness::IppServer::QUEUE),
          {.write_page = [&](const platform::RgbImage&) { return ++pages_written > 0; },
           .ring_bell = [] {},
           .tell = [&](const std::string& line) { told.push_back(line); }});
      const platform::IndexedImage page{2, 1, {1, 0}, {{0, 0, 0}, {255, 255, 255}}};
      printer.take({{platform::keep_page(page)}, "tov 2026-12"});
      if (c.server == stalled.address()) {
        ASSERT_TRUE(stalled.whole_document_within(platform::JOB_LIMIT));
      } else {
        ASSERT_TRUE(silent.called(1000ms));
      }
      platform::CupsPrinter::end_now(&printer);
      EXPECT_EQ(pages_written, 1);
    }
    ASSERT_EQ(told.size(), 1U);
    EXPECT_EQ(told[0], std::string("tov: \"tov 2026-12\" ") + c.told);
  }
}

}  // namespace

#include "platform/printer/cups_queue.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "harness/page_files.h"
#include "harness/silent_server.h"
#include "platform/printer/queue_name.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// What was prepared for a queue is the job's when the job says so, its
// failure told at once; otherwise, as made for a run that was never taken,
// it is dropped and the job asks the server itself. Prepared with no server
// there, the job then finds the one that has come meanwhile.
TEST(CupsQueue, AJobUsesWhatWasPreparedOnlyWhenItIsItsOwn) {
  harness::ScratchDirectory scratch;
  const std::filesystem::path socket = scratch.path() / "late.sock";
  ASSERT_EQ(setenv("CUPS_SERVER", socket.c_str(), 1), 0);
  const platform::QueueName queue = platform::parse_queue_name("tov-test");
  const platform::DocumentMaker no_document = [](platform::PaperSize) {
    return std::optional<std::string>();
  };
  struct Case {
    const char* what;
    bool prepared;
    const char* reason;
  };
  for (const Case c : {Case{"its own", true, "cannot be reached"},
                       Case{"an earlier run's", false, "did not answer in time"}}) {
    SCOPED_TRACE(c.what);
    platform::prepare_pdf_job(queue, 300ms);
    const harness::SilentServer server(socket);
    ASSERT_TRUE(server.listening());
    const Clock::time_point start = Clock::now();
    const std::optional<platform::JobFailure> failure =
        platform::print_pdf_job(queue, "tov 2026-12", no_document, 300ms, c.prepared);
    ASSERT_TRUE(failure.has_value());
    EXPECT_NE(failure->reason.find(c.reason), std::string::npos) << failure->reason;
    EXPECT_LT(Clock::now() - start, 2s);
    std::filesystem::remove(socket);
  }
  // A prepared failure is used once: the next job asks again.
  platform::prepare_pdf_job(queue, 300ms);
  const harness::SilentServer server(socket);
  EXPECT_NE(platform::print_pdf_job(queue, "tov 2026-12", no_document, 300ms, true)
                ->reason.find("cannot be reached"),
            std::string::npos);
  EXPECT_NE(platform::print_pdf_job(queue, "tov 2026-12", no_document, 300ms, true)
                ->reason.find("did not answer in time"),
            std::string::npos);
}

}  // namespace

#include "platform/printer/cups_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "harness/ipp_server.h"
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

// A job is printed only when the server answers its document with success
// and the job neither aborted nor canceled. Otherwise the failure says why,
// never libcups' "Success" of no error, and whether the whole document had
// gone out unanswered, when the server may have printed it all the same.
// Each case a few times: a reset races with the writing of the document.
TEST(CupsQueue, AJobIsPrintedOnlyWhenTheServerConfirmsItsDocument) {
  using Document = harness::IppServer::Document;
  constexpr int TRIES = 5;
  constexpr std::size_t KB = 1024;
  struct Case {
    const char* name;
    harness::IppServer::Behaviour behaviour;
    std::size_t size;    // of the document
    const char* reason;  // a part of the failure's; none when printed
    bool maybe_printed = false;
  };
  const Case cases[] = {
      {"answered", {}, 256 * KB, nullptr},
      {"closed after the document",
       {Document::CLOSED_AFTER},
       256 * KB,
       "had the whole document but closed the connection without an answer",
       true},
      {"reset after the document",
       {Document::RESET_AFTER},
       256 * KB,
       "had the whole document but did not confirm it (Connection reset by peer)",
       true},
      {"stalled after the document",
       {Document::STALLED_AFTER},
       256 * KB,
       "had the whole document but did not confirm it",
       true},
      {"reset within the document",
       {Document::RESET_WITHIN, 1024},
       8192 * KB,
       "the connection to the print server broke (Connection reset by peer)"},
      {"refused", {Document::REFUSED, 0, "out of paper."}, 256 * KB, "out of paper"},
      {"job aborted at once", {Document::ABORTED}, 256 * KB, "the print server aborted the job"},
      {"job canceled at once", {Document::CANCELED}, 256 * KB, "the print server canceled the job"},
      {"password asked", {.password = true}, 256 * KB, "asks for a password"},
  };
  const platform::QueueName queue = platform::parse_queue_name(harness::IppServer::QUEUE);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string bytes(c.size, 'x');
    const platform::DocumentMaker document = [&](platform::PaperSize) {
      return std::optional<std::string>(bytes);
    };
    for (int i = 0; i < TRIES; ++i) {
      const harness::IppServer server(c.behaviour);
      ASSERT_TRUE(server.listening());
      ASSERT_EQ(setenv("CUPS_SERVER", server.address().c_str(), 1), 0);
      // On a thread of its own, as the printer's worker: libcups keeps the
      // server it was first told of for the rest of a thread's life.
      std::atomic<bool> delivered{false};
      std::optional<platform::JobFailure> failure;
      std::thread([&] {
        failure =
            platform::print_pdf_job(queue, "tov 2026-12", document, 1000ms, false, &delivered);
      }).join();
      EXPECT_FALSE(server.credentials_sent());
      if (c.reason == nullptr) {
        EXPECT_FALSE(failure.has_value()) << failure->reason;
        EXPECT_EQ(server.document_size(), c.size);
        continue;
      }
      ASSERT_TRUE(failure.has_value());
      EXPECT_NE(failure->reason.find(c.reason), std::string::npos) << failure->reason;
      EXPECT_EQ(failure->reason.find("Success"), std::string::npos) << failure->reason;
      EXPECT_EQ(failure->maybe_printed, c.maybe_printed) << failure->reason;
      // Whole unless the connection broke within it or no job was made.
      EXPECT_EQ(delivered, c.behaviour.document != Document::RESET_WITHIN && !c.behaviour.password);
    }
  }
}

}  // namespace

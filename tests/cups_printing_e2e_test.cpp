// End-to-end printing on paper: the real program with TOV_PRINTER naming a
// queue of a CUPS server that the test starts, whose PDF printer writes each
// job it completes as a PDF file. Each print run must be one job of one PDF
// whose pages show what the page files would; a run the queue does not take
// must become those files, with the bell and one line on standard error.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "harness/cups_server.h"
#include "harness/ipp_server.h"
#include "harness/page_files.h"
#include "harness/pdf_sheets.h"
#include "harness/shell.h"
#include "harness/silent_server.h"
#include "harness/timing.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using harness::quoted;
using harness::read_file;

// The paper key at the prompt: the execute key copies the screen, "2" and
// "C" the chart of 2 and 12 months.
struct TovRun {
  int status = -1;
  std::string output;  // standard output: the program's stream and any bell
  std::string errors;  // standard error
  std::vector<fs::path> pages;
  std::chrono::milliseconds took{};
};

// Runs tov in `directory` with a piped keyboard: the birthday confirmed, the
// current month taken, Tab, an empty memo, the paper key; the keyboard then
// ends on the chart, which ends the program with status 1.
TovRun run_tov(const fs::path& directory, char paper_key, const std::string& environment,
               const std::string& binary) {
  const std::string keys = std::string("sleep 1; printf '\\r'; sleep 1; printf '\\r'; sleep 1;") +
                           " printf '\\t'; sleep 1; printf '\\r'; sleep 1; printf '" +
                           (paper_key == '\r' ? std::string("\\r") : std::string(1, paper_key)) +
                           "'; sleep 1";
  const std::string command = "cd " + quoted(directory.string()) + " && (" + keys + ") | env " +
                              environment + " MDELAY=0 " + quoted(binary) +
                              " 24 1956,3,1 > ../out 2> ../err; echo $? > ../status";
  const auto start = std::chrono::steady_clock::now();
  std::system(command.c_str());
  TovRun run;
  run.took = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now() - start);
  run.status = std::atoi(read_file(directory / ".." / "status").c_str());
  run.output = read_file(directory / ".." / "out");
  run.errors = read_file(directory / ".." / "err");
  run.pages = harness::page_files(directory);
  return run;
}

// A run in a directory of its own under the scratch directory.
TovRun run_in(const harness::ScratchDirectory& scratch, const std::string& name, char paper_key,
              const std::string& environment, const std::string& binary = TOV_BINARY) {
  const fs::path directory = scratch.path() / name / "work";
  fs::create_directories(directory);
  return run_tov(directory, paper_key, environment, binary);
}

long bells(const std::string& output) {
  return std::count(output.begin(), output.end(), '\a');
}

std::string current_month() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m", &local);
  return text;
}

// A run that was not printed: the pages of the run to files, one more bell,
// and two lines: the run's, then the one that tells where the pages went.
void expect_written_as_files_instead(const TovRun& run, const TovRun& files) {
  EXPECT_EQ(run.pages.size(), files.pages.size());
  for (std::size_t i = 0; i < std::min(run.pages.size(), files.pages.size()); ++i) {
    EXPECT_EQ(read_file(run.pages[i]), read_file(files.pages[i]));
  }
  EXPECT_EQ(bells(run.output), bells(files.output) + 1);
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 2) << run.errors;
  EXPECT_TRUE(run.errors.starts_with("tov: \"tov " + current_month() + " to ")) << run.errors;
}

constexpr int RENDER_DPI = 300;

class CupsPrinting : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!harness::installed("pdftoppm") || !harness::installed("pdfinfo")) {
      GTEST_SKIP() << "poppler-utils is not installed (scripts/install-deps)";
    }
  }
  std::string queue(const std::string& row) const {
    return "tov" + std::to_string(::getpid()) + row;
  }
};

TEST_F(CupsPrinting, EachRunIsOneJobOfOnePdfWhosePagesShowWhatTheFilesWould) {
  harness::CupsServer server;
  if (!server.running()) GTEST_SKIP() << "no CUPS server for the test: " << server.why_not();
  struct Case {
    const char* name;
    char paper_key;
    std::size_t pages;
    std::string title;
  };
  const std::string month = current_month();
  const Case cases[] = {
      {"execute key: the screen", '\r', 1, "tov_" + month + "_"},
      {"C: twelve months", 'C', 12, "tov_" + month + "_to_"},
  };
  harness::ScratchDirectory scratch;
  int row = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string name = queue(std::to_string(row++));
    ASSERT_TRUE(server.add_pdf_queue(name));
    const TovRun files = run_in(scratch, name + "-files", c.paper_key, "");
    ASSERT_EQ(files.pages.size(), c.pages);
    const TovRun printed =
        run_in(scratch, name + "-printed", c.paper_key,
               "CUPS_SERVER=" + quoted(server.socket()) + " TOV_PRINTER=" + name);
    EXPECT_EQ(printed.status, files.status);
    EXPECT_EQ(printed.errors, "");
    EXPECT_EQ(bells(printed.output), bells(files.output));
    EXPECT_TRUE(printed.pages.empty());

    ASSERT_TRUE(server.wait_until_done(name, 60s));
    EXPECT_EQ(server.completed_jobs(name), 1);
    const std::vector<fs::path> pdfs = server.pdf_files(name);
    ASSERT_EQ(pdfs.size(), 1U);
    // The PDF printer names its file after the job's title.
    EXPECT_TRUE(pdfs[0].filename().string().starts_with(c.title)) << pdfs[0];
    EXPECT_EQ(harness::pdf_info(pdfs[0], "Pages"), std::to_string(c.pages));
    EXPECT_NE(harness::pdf_info(pdfs[0], "Page size").find("(A4)"), std::string::npos);
    for (std::size_t page = 0; page < c.pages; ++page) {
      SCOPED_TRACE("page " + std::to_string(page + 1));
      const platform::RgbImage expected = harness::read_png(files.pages[page]);
      ASSERT_GT(expected.width, 0);
      const platform::RgbImage sheet =
          harness::render_page(pdfs[0], static_cast<int>(page) + 1, RENDER_DPI, scratch.path());
      const std::optional<int> differing = harness::differing_dots_where_drawn(sheet, expected);
      ASSERT_TRUE(differing.has_value());
      EXPECT_EQ(*differing, 0);
    }
  }
}

TEST_F(CupsPrinting, ARunTheQueueDoesNotTakeBecomesFilesWithTheBellAndOneLine) {
  harness::ScratchDirectory scratch;
  harness::CupsServer server;
  const std::string refusing = queue("refusing");
  const bool queues =
      server.running() && server.add_pdf_queue(refusing) && server.reject_jobs(refusing);
  harness::SilentServer silent(scratch.path() / "silent.sock");
  ASSERT_TRUE(silent.listening());
  // A copy of the program without the printing module beside it.
  const fs::path bare = scratch.path() / "bare" / "tov";
  fs::create_directories(bare.parent_path());
  fs::copy_file(TOV_BINARY, bare);
  struct Case {
    const char* name;
    bool needs_server;
    std::string server;
    std::string queue;
    std::string binary = TOV_BINARY;
    std::string reason = "";  // a part of the line's reason
    std::string shown = "";   // how the line shows the queue, when not as it is
  };
  const Case cases[] = {
      {"no such queue", true, server.socket(), "nosuchqueue"},
      {"server stopped", false, (scratch.path() / "stopped.sock").string(), "any"},
      {"job refused", true, server.socket(), refusing},
      {"server silent", false, (scratch.path() / "silent.sock").string(), "any"},
      {"no printing module", false, (scratch.path() / "stopped.sock").string(), "any",
       bare.string(), "printing module tov-cups.so"},
      {"control characters in the queue name", false, (scratch.path() / "stopped.sock").string(),
       "a\x1b[2J\x07\x9b\\b", TOV_BINARY, "", "a\\x1B[2J\\x07\\x9B\\\\b"},
  };
  const TovRun files = run_in(scratch, "files", '2', "");
  ASSERT_EQ(files.pages.size(), 2U);
  int skipped = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.needs_server && !queues) {
      ++skipped;
      continue;
    }
    const TovRun run =
        run_in(scratch, c.name, '2',
               "CUPS_SERVER=" + quoted(c.server) + " TOV_PRINTER=" + quoted(c.queue), c.binary);
    EXPECT_EQ(run.status, files.status);
    expect_written_as_files_instead(run, files);
    EXPECT_TRUE(run.errors.ends_with("\ntov: 2 pages written in " +
                                     fs::canonical(run.pages[0].parent_path()).string() +
                                     ": tov-print-000001.png to tov-print-000002.png\n"))
        << run.errors;
    EXPECT_NE(run.errors.find(c.shown.empty() ? c.queue : c.shown), std::string::npos)
        << run.errors;
    // The lines' ends are their only control characters.
    EXPECT_EQ(std::count_if(run.errors.begin(), run.errors.end(),
                            [](char b) { return b >= 0 && b < 0x20; }),
              2)
        << run.errors;
    EXPECT_NE(run.errors.find(c.reason), std::string::npos) << run.errors;
    EXPECT_NE(run.errors.find("written as files instead"), std::string::npos) << run.errors;
    // A job gives up after 5 seconds.
    EXPECT_LT(run.took, files.took + 6s);
  }
  if (skipped > 0) GTEST_SKIP() << skipped << " cases need a CUPS server: " << server.why_not();
}

// A server of the test's own that does not confirm the run's document: it
// hangs up or resets the connection after the whole document or within it,
// refuses it, reports the job aborted or canceled at once, or asks for a
// password. Each time the run is its page files, with the bell and one line
// that says why; where the whole document went out and no answer came, that
// it may have been printed too. The server that answers is printed on.
TEST_F(CupsPrinting, ARunIsPrintedOnlyWhenTheServerConfirmsItsDocument) {
  using Document = harness::IppServer::Document;
  constexpr std::size_t KB = 1024;
  struct Case {
    const char* name;
    harness::IppServer::Behaviour behaviour;
    const char* told;  // a part of the line; none when the run is printed
  };
  const Case cases[] = {
      {"answered", {}, nullptr},
      {"closed after the document", {Document::CLOSED_AFTER}, "may also have been printed"},
      {"reset after the document", {Document::RESET_AFTER}, "may also have been printed"},
      {"reset after 1 KB", {Document::RESET_WITHIN, 1 * KB}, "print server"},
      {"reset after 40 KB", {Document::RESET_WITHIN, 40 * KB}, "print server"},
      // A right-to-left override in the server's text shown as its bytes.
      {"refused",
       {Document::REFUSED, 0, "out of \xE2\x80\xAEpaper"},
       "out of \\xE2\\x80\\xAEpaper"},
      {"job aborted at once", {Document::ABORTED}, "aborted"},
      {"job canceled at once", {Document::CANCELED}, "canceled"},
      {"password asked", {.password = true}, "asks for a password"},
  };
  harness::ScratchDirectory scratch;
  const TovRun files = run_in(scratch, "files", 'C', "");
  ASSERT_EQ(files.pages.size(), 12U);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const harness::IppServer server(c.behaviour);
    ASSERT_TRUE(server.listening());
    const TovRun run =
        run_in(scratch, c.name, 'C',
               "CUPS_SERVER=" + server.address() + " TOV_PRINTER=" + harness::IppServer::QUEUE);
    EXPECT_EQ(run.status, files.status);
    EXPECT_FALSE(server.credentials_sent());
    if (c.told == nullptr) {
      EXPECT_EQ(run.errors, "");
      EXPECT_TRUE(run.pages.empty());
      EXPECT_EQ(bells(run.output), bells(files.output));
      // Large enough for the resets within it.
      EXPECT_GT(server.document_size(), 40 * KB);
      continue;
    }
    if (c.behaviour.document == Document::RESET_WITHIN) {
      EXPECT_EQ(server.documents_whole(), 0);
    }
    expect_written_as_files_instead(run, files);
    EXPECT_LT(run.errors.find(c.told), run.errors.find('\n')) << run.errors;
    EXPECT_EQ(run.errors.find("Success"), std::string::npos) << run.errors;
  }
}

// After a run for a queue, with the printing module loaded, SIGPIPE is still
// the program's: a reader of its output that goes away ends it, as does
// kill -PIPE, as they do without a queue (the print library, left to itself,
// ignores the signal for the whole process). Standard output is a pipe; the
// run of two months is made at 5 s, the chart then goes a month ahead every
// quarter second until 15 s, and at 7 s the reader goes or the signal comes.
// Where SIGPIPE is ignored from the start, a reader that goes ends the
// program all the same, as the end of the keys does (status 1), instead of
// letting it go on unseen; it is killed at 12 s if not.
TEST_F(CupsPrinting, AReaderThatGoesAwayEndsTheProgramWithOrWithoutAQueue) {
  const harness::IppServer server({});
  ASSERT_TRUE(server.listening());
  struct Case {
    const char* name;
    bool queue;
    bool killed;           // kill -PIPE; else the reader goes
    bool ignored = false;  // SIGPIPE ignored where the program starts
  };
  const Case cases[] = {
      {"reader gone, no queue", false, false},
      {"reader gone, a queue", true, false},
      {"kill -PIPE, no queue", false, true},
      {"kill -PIPE, a queue", true, true},
      {"reader gone, SIGPIPE ignored, no queue", false, false, true},
      {"reader gone, SIGPIPE ignored, a queue", true, false, true},
  };
  harness::ScratchDirectory scratch;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path directory = scratch.path() / c.name / "work";
    fs::create_directories(directory);
    const std::string signal = c.killed ? "kill -PIPE $(cat ../tov.pid)" : "true";
    const std::string keys =
        "sleep 1; printf '\\r'; sleep 1; printf '\\r'; sleep 1; printf '\\t'; sleep 1;"
        " printf '\\r'; sleep 1; printf '2'; i=0; while [ $i -lt 40 ]; do sleep 0.25;"
        " printf ' '; i=$((i + 1)); if [ $i -eq 8 ]; then " +
        signal + "; fi; done";
    const std::string environment =
        c.queue ? "CUPS_SERVER=" + server.address() + " TOV_PRINTER=" + harness::IppServer::QUEUE
                : "";
    const std::string reader = c.killed ? "cat > /dev/null" : "timeout 7 cat > /dev/null";
    const std::string command =
        "cd " + quoted(directory.string()) + " && (" + keys + ") 2> /dev/null | { " +
        (c.ignored ? "trap '' PIPE; " : "") + "sh -c 'echo $$ > ../tov.pid; exec \"$@\"' tov " +
        (c.ignored ? "timeout -s KILL 12 " : "") + "env " + environment + " MDELAY=0 " +
        TOV_BINARY + " 24 1956,3,1 2> ../err; echo $? > ../status; } | " + reader;
    const auto start = std::chrono::steady_clock::now();
    std::system(command.c_str());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(std::atoi(read_file(directory / ".." / "status").c_str()),
              c.ignored ? 1 : 128 + SIGPIPE);
    if (c.queue) {
      EXPECT_EQ(read_file(directory / ".." / "err"), "");  // the run printed
    }
    // Within a few of the chart's steps after 7 s, not when the keys end.
    if (harness::TIMES_CHECKED) {
      EXPECT_LT(took, 10s);
    }
  }
  EXPECT_EQ(server.documents_whole(), 3);
}

}  // namespace

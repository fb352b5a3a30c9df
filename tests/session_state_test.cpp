// The harness runs many sessions in one process: a session run after any
// other must start from the state of a fresh process. A probe session that
// reads every subsystem's state (the first start, the dialogs, the chart,
// the diagnosis, the explanation pages, printing) is run after each of a few
// sessions that leave state behind, and its record compared with the same
// probe's record in a process of its own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "console/console_output.h"
#include "harness/page_files.h"
#include "harness/session.h"
#include "harness/shell.h"

namespace {

using harness::Script;

constexpr const char* RECORD_VARIABLE = "TOV_PROBE_RECORD";

// Everything a session gave out: its status, console bytes, graphics and
// printer calls, pauses.
std::string record_of(const harness::Result& r) {
  const platform::TestMachine& m = r.machine;
  std::string record = "status " + std::to_string(r.status) + "\n" + m.output + "\n";
  for (const platform::GraphicsCall& call : m.graphics) {
    record += "graphics " + std::to_string(call.function_code) + ":";
    record.append(call.element.begin(), call.element.end());
    record += "\n";
  }
  for (const platform::PrinterCall& call : m.printer) {
    record += "printer " + std::to_string(call.kind) + " " + std::to_string(call.function) + " " +
              std::to_string(call.value1) + " " + std::to_string(call.value2) + ":";
    record.append(call.block.begin(), call.block.end());
    record += "\n";
  }
  for (std::int64_t sleep : m.sleeps) record += "sleep " + std::to_string(sleep) + "\n";
  return record;
}

// Where two records first differ, with what each holds from there.
std::string first_difference(const std::string& a, const std::string& b) {
  std::size_t at = 0;
  while (at < a.size() && at < b.size() && a[at] == b[at]) ++at;
  return "at byte " + std::to_string(at) + ": \"" + a.substr(at, 60) + "\" instead of \"" +
         b.substr(at, 60) + "\"";
}

// A birthday typed, the current month, a day diagnosed, the screen printed
// as it is with no memo, the next month, back to the title, and the end at
// the birthday's confirmation.
std::string probe_record() {
  const Script keys =
      Script().type("1960\r5\r10\r\r").type("\r15\r\x1b").type("\t\r\r").type(" \x1b\x1b");
  return record_of(*harness::run_session({.script = keys}));
}

// Run in a process of its own by the test below, which names the file.
TEST(SessionState, ProbeInAProcessOfItsOwn) {
  const char* path = std::getenv(RECORD_VARIABLE);
  if (path == nullptr) GTEST_SKIP() << "run by SessionState.StartsAsInAFreshProcess";
  std::ofstream(path, std::ios::binary) << probe_record();
}

struct Predecessor {
  const char* what;
  std::function<void()> run;
};

void session(const std::string& tail, const Script& keys) {
  harness::run_session({.command_tail = tail, .script = keys});
}

TEST(SessionState, StartsAsInAFreshProcess) {
  harness::ScratchDirectory scratch;
  const std::string path = (scratch.path() / "probe").string();
  const std::string status = harness::output_of(
      std::string(RECORD_VARIABLE) + "=" + harness::quoted(path) + " " +
      harness::quoted(std::filesystem::read_symlink("/proc/self/exe").string()) +
      " --gtest_filter=SessionState.ProbeInAProcessOfItsOwn >/dev/null 2>&1; echo $?");
  ASSERT_EQ(status, "0\n");
  const std::string fresh = harness::read_file(path);
  ASSERT_NE(fresh.find(harness::sj("ま た ね")), std::string::npos) << "the probe ends politely";

  const Predecessor predecessors[] = {
      {"an attribute left on by a direct call",
       [] {
         platform::TestMachine m;
         harness::attach(m, {});
         print_text("\x1b[7m");
       }},
      {"a chart of another geometry and birthday",
       [] { session("24 1956,3,1", Script().type("\r\r")); }},
      {"a print run of three months with a memo",
       [] { session("24 1956,3,1", Script().type("\r\r\tmemo\r3")); }},
      {"a diagnosis ended by the interrupt",
       [] { session("1956,3,1", Script().type("\r\r\r15\r").interrupt()); }},
      {"an explanation page and a next month",
       [] { session("1956,3,1", Script().type("\r\rx ")); }},
      {"a usage error", [] { session("1956,13", Script()); }},
  };
  for (const Predecessor& p : predecessors) {
    SCOPED_TRACE(p.what);
    p.run();
    const std::string probe = probe_record();
    EXPECT_TRUE(probe == fresh) << first_difference(probe, fresh);
  }
}

}  // namespace

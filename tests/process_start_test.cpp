/*
 * Runs the whole program in-process on a simulated machine, prepared first and then adjusted, and
 * checks how each start ends through its exit status and exact output.
 */
#include <gtest/gtest.h>

#include "app/start_up.h"
#include "harness/session.h"

namespace {

using harness::Script;
using harness::sj;

TEST(ProcessStart, RefusedStorageEndsWithItsMessage) {
  platform::TestMachine m;
  harness::prepare(m, {});
  m.storage_available = false;
  EXPECT_EQ(harness::run(m), 1);
  EXPECT_EQ(m.output, sj("メモリ不足です｡") + "\r\n\a");
  EXPECT_EQ(m.end_status, 1);
}

TEST(ProcessStart, KeyboardEndEndsAtOnceWithStatus1) {
  auto r = harness::run_session({.command_tail = "24 1956,3,1"});
  EXPECT_EQ(r->status, 1);
  EXPECT_EQ(r->machine.end_status, 1);
  // Nothing is written after the keyboard ended: the output stops where the
  // program last waited.
  platform::TestMachine m;
  harness::prepare(m, {.command_tail = "24 1956,3,1"});
  std::size_t written_at_last_wait = 0;
  // Each wait overwrites the size, so after the run it holds the value from the last one.
  m.on_wait = [&](platform::TestMachine& t) { written_at_last_wait = t.output.size(); };
  // Goes ahead of anything already queued; if no wait ever came, the size would stay 0 and the
  // comparison would fail after any output.
  m.keys.push_front(platform::SCRIPT_NOTHING);
  EXPECT_EQ(harness::run(m), 1);
  EXPECT_EQ(m.output.size(), written_at_last_wait);
}

TEST(ProcessStart, InterruptBeforeTheCommandLineIsForgotten) {
  platform::TestMachine m;
  harness::prepare(m, {});
  m.record_interrupt();
  // Status 1 is the keyboard's end; an interrupt that still counted would give 0, as in the next
  // test.
  EXPECT_EQ(harness::run(m), 1);
  EXPECT_EQ(m.output.find("^C"), std::string::npos);
}

TEST(ProcessStart, InterruptKeyIsActiveFromTheInitialisationOn) {
  platform::TestMachine m;
  harness::prepare(m, {.script = Script().interrupt()});
  EXPECT_EQ(harness::run(m), 0);
  EXPECT_TRUE(m.interrupt_key_enabled);
  EXPECT_TRUE(m.output.ends_with("^C"));
}

}  // namespace

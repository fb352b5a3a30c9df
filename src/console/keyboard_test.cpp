/*
 * Feeds scripted keys to the key reader and checks the codes, the waits and the way the program
 * ends. A script that runs out ends in ProgramExit with status 1, and the interrupt key ends with
 * status 0, so the status tells the two apart. The flush tests also use input without end, which a
 * flush must not try to exhaust.
 */
#include "console/keyboard.h"

#include <gtest/gtest.h>

#include "console/fatal_error.h"
#include "harness/session.h"

namespace {

using harness::Script;
using harness::sj;

// Keys as wait_key returns them, one wait each, until the keyboard ends.
std::vector<int> codes(const Script& script) {
  platform::TestMachine m;
  harness::attach(m, {.script = script});
  std::vector<int> out;
  try {
    // The loop has no exit of its own: the exception from the ended keyboard stops it, and the
    // codes gathered so far are kept.
    for (;;) out.push_back(wait_key());
  } catch (const ProgramExit& e) {
    EXPECT_EQ(e.status, 1);
  }
  return out;
}

TEST(KeyPoll, DeliversCodes) {
  EXPECT_EQ(codes(Script().type("a\r\t ")), (std::vector<int>{'a', 13, 9, 32}));
  // DEL and the 0 prefix both read as ESC.
  EXPECT_EQ(codes(Script().burst("\x7f").burst(std::string(1, '\0'))), (std::vector<int>{27, 27}));
  // A lead byte takes the next byte at once as its second byte.
  const std::string nen = sj("年");
  // The bytes are made unsigned first, because a plain char may be negative from 0x80 up and would
  // spoil the sum.
  EXPECT_EQ(codes(Script().burst(nen)), (std::vector<int>{static_cast<unsigned char>(nen[0]) * 256 +
                                                          static_cast<unsigned char>(nen[1])}));
  // A lead byte with nothing after it.
  EXPECT_EQ(codes(Script().burst("\x88")), (std::vector<int>{0x8800}));
}

TEST(FlushKeys, DropsKeysTypedAheadOnly) {
  platform::TestMachine m;
  harness::attach(m, {.script = Script().ahead("abc").type("d")});
  flush_keys();
  EXPECT_EQ(wait_key(), 'd');
}

// The flush counts bytes and not keys, so the double-byte character takes 2 from what was waiting.
TEST(FlushKeys, EndlessInputLosesOnlyWhatWasWaiting) {
  struct Case {
    const char* what;
    std::string ahead;
    int endless;
    int key;  // what wait_key returns after the flush
  };
  const Case cases[] = {
      {"a pipe of y after keys typed ahead", "abc", 'y', 'y'},
      {"zero bytes (ESC) alone", "", 0, 27},
      {"a double-byte character typed ahead", sj("年"), 'n', 'n'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    platform::TestMachine m;
    harness::attach(m, {});
    // The queue is filled after attach and directly, so these bytes are already waiting when the
    // flush begins.
    m.keys.assign(c.ahead.begin(), c.ahead.end());  // then input without end
    m.endless_key = c.endless;
    try {
      flush_keys();
      EXPECT_EQ(wait_key(), c.key);
    } catch (const ProgramExit&) {
      ADD_FAILURE() << "the flush read on until the keyboard gave out";
    }
  }
}

TEST(WaitKey, WaitsBetweenEmptyPolls) {
  platform::TestMachine m;
  harness::attach(m, {.script = Script().pause().pause().type("x")});
  EXPECT_EQ(wait_key(), 'x');
  // wait_key waits once after each empty poll, so three waits mean three polls found nothing
  // before "x".
  EXPECT_EQ(m.waits, 3);
}

TEST(KeyPoll, InterruptKeyEndsWithCaretCOnceActive) {
  struct Case {
    const char* name;
    Script script;
    bool active;
    int status;
    std::string output;
  };
  // While the interrupt key is inactive, code 3 is delivered like any other key and a recorded
  // interrupt is not even asked for. Both scripts then run to their end with status 1.
  const Case cases[] = {
      {"code 3 before activation is a key", Script().burst("\x03"), false, 1, ""},
      {"code 3", Script().type("a").burst("\x03"), true, 0, "^C"},
      {"recorded interrupt", Script().interrupt().type("a"), true, 0, "^C"},
      {"interrupt before activation waits", Script().interrupt().type("a"), false, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TestMachine m;
    harness::attach(m, {.script = c.script});
    interrupt_key_active = c.active;
    int status = -1;
    try {
      for (;;) wait_key();
    } catch (const ProgramExit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, c.status);
    EXPECT_EQ(m.output, c.output);
  }
}

}  // namespace

/*
 * Checks the calls that a hard copy and single characters send to the printer. The simulated
 * machine records each query, interrupt and byte in order. The request block and region_set are
 * globals that outlast a copy, so the order of steps within a test matters.
 */
#include "devices/printer.h"

#include <gtest/gtest.h>

#include "harness/session.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using platform::PrinterCall;

// The printer calls of one hard copy, with the service answering the mode
// query with this status.
std::vector<PrinterCall> copy_calls(platform::TestMachine& m, int query_status) {
  // The status chooses the request code: 0 gives 162, anything else 163, before the region bit is
  // taken off.
  m.printer_query_status = query_status;
  m.printer.clear();
  hardcopy_screen();
  return m.printer;
}

// A copy is always query, request, finish, carriage return. The size check comes first because the
// lines below index four entries; on failure it leaves only this helper, and the calling test goes
// on.
void expect_copy(const std::vector<PrinterCall>& calls, const Bytes& block) {
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].kind, PrinterCall::QUERY);
  EXPECT_EQ(calls[0].function, 0xF0);
  EXPECT_EQ(calls[1].kind, PrinterCall::INTERRUPT);
  EXPECT_EQ(calls[1].function, 1);
  EXPECT_EQ(calls[1].value1, 0);
  EXPECT_EQ(calls[1].value2, 1);
  EXPECT_EQ(calls[1].block, block);
  EXPECT_EQ(calls[2].kind, PrinterCall::INTERRUPT);
  EXPECT_EQ(calls[2].function, 2);
  EXPECT_EQ(calls[2].value1, 0);
  EXPECT_EQ(calls[2].value2, 1);
  EXPECT_TRUE(calls[2].block.empty());
  EXPECT_EQ(calls[3].kind, PrinterCall::PUT);
  EXPECT_EQ(calls[3].block, Bytes{13});
}

TEST(HardcopyScreen, RequestBlocksWithAndWithoutRegion) {
  platform::TestMachine m;
  harness::attach(m, {});
  struct Step {
    const char* name;
    bool set_region;
    int query_status;
    Bytes block;
  };
  // In this order: a region applies to one copy only, and its words stay in
  // the block for the copies without one.
  const Step steps[] = {
      {"no region yet, mode", false, 0, {34, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"region, mode", true, 0, {162, 1, 1, 0, 1, 0, 0xC1, 0x03, 0x80, 0x01}},
      {"region, no mode", true, 5, {163, 1, 1, 0, 1, 0, 0xC1, 0x03, 0x80, 0x01}},
      {"region used up, no mode", false, 5, {35, 1, 1, 0, 1, 0, 0xC1, 0x03, 0x80, 0x01}},
      {"region used up, mode", false, 0, {34, 1, 1, 0, 1, 0, 0xC1, 0x03, 0x80, 0x01}},
  };
  // All steps share one machine and one block. 961 = 0x03C1 and 384 = 0x0180 give the bytes C1 03
  // 80 01. Without a region the codes drop by 128, from 162 to 34 and from 163 to 35.
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.set_region) {
      hardcopy_set_region(1, 1, 961, 384);
      EXPECT_TRUE(region_set);
    }
    expect_copy(copy_calls(m, s.query_status), s.block);
    EXPECT_FALSE(region_set);
  }
}

TEST(HardcopyScreen, RegionWordsAreLittleEndianAtTheirOffsets) {
  platform::TestMachine m;
  harness::attach(m, {});
  // All eight bytes differ, so a swapped byte or a misplaced word shows up in the block.
  hardcopy_set_region(0x0102, 0x0304, 0x0506, 0x0708);
  hardcopy_request(162);
  // hardcopy_request alone makes no mode query and no finish call, so one entry is recorded and
  // the region stays set.
  ASSERT_EQ(m.printer.size(), 1u);
  EXPECT_EQ(m.printer[0].block, (Bytes{162, 1, 2, 1, 4, 3, 6, 5, 8, 7}));
}

TEST(PrinterPutChar, DoubleByteCharacterGoesLeadByteFirst) {
  platform::TestMachine m;
  harness::attach(m, {});
  printer_put_char(13);
  printer_put_char(0x88A2);
  // 13 fits in one byte and is sent once; 0x88A2 is above 0xFF and is sent as 0x88, then 0xA2.
  ASSERT_EQ(m.printer.size(), 3u);
  EXPECT_EQ(m.printer[0].block, Bytes{13});
  EXPECT_EQ(m.printer[1].block, Bytes{0x88});
  EXPECT_EQ(m.printer[2].block, Bytes{0xA2});
}

}  // namespace

#include "entry/date_fields.h"

#include <gtest/gtest.h>

#include "console/fatal_error.h"
#include "harness/session.h"
#include "model/date_state.h"
#include "platform/test_machine.h"

namespace {

// The fields are only asked in the birthday and the month dialog.
TEST(EnterDateFields, OtherEntryStatesEndInTheIndexGuard) {
  for (EntryState state : {ENTRY_NONE, ENTRY_CONFIRMED}) {
    platform::TestMachine m;
    platform::install(m);
    entry_state = state;
    EXPECT_THROW(enter_date_fields(), ProgramExit);
    EXPECT_EQ(m.output, harness::sj("配列要素番号が異常です。\r\n\a"));
  }
}

}  // namespace

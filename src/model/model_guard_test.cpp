// Calls outside the model's domain end in the guards' messages, never in an
// out-of-range read.
#include <gtest/gtest.h>

#include <functional>

#include "console/fatal_error.h"
#include "harness/session.h"
#include "model/calendar.h"
#include "model/rhythm.h"
#include "platform/machine.h"
#include "platform/test_machine.h"

namespace {

// sine_milli(361) folds to index 360 - 361 = -1, so both bad angles end at the same index, and
// month 0 is caught because the month table is read counting from 1. A period of 0 makes the
// divisor 100 x 0, which checked_remainder stops before the plain division by period.
TEST(ModelGuards, OutOfRangeArgumentsEndTheProgramWithTheGuardsMessage) {
  const std::string index_message = harness::sj("配列要素番号が異常です。\r\n\a");
  const std::string division_message = harness::sj("ゼロで除算しました。\r\n\a");
  const std::pair<std::function<void()>, const std::string*> cases[] = {
      {[] { month_length(2000, 0); }, &index_message},
      {[] { month_length(2000, 13); }, &index_message},
      {[] { sine_milli(-1); }, &index_message},
      {[] { sine_milli(361); }, &index_message},
      {[] { rhythm_angle(100, 0); }, &division_message},
  };
  for (const auto& [call, message] : cases) {
    // A new machine for each call keeps earlier messages out of the compared output.
    platform::TestMachine machine;
    platform::install(machine);
    try {
      call();
      ADD_FAILURE() << "no guard reached";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(machine.output, *message);
  }
}

}  // namespace

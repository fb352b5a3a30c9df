/*
 * Checks the sleeps requested for various MDELAY values, from unset and unreadable to zero,
 * negative and huge.
 */
#include "console/delay.h"

#include <gtest/gtest.h>

#include "harness/session.h"

namespace {

TEST(Delay, UnitsTimesTheDelayUnitFromMdelay) {
  struct Case {
    std::optional<std::string> mdelay;
    std::int32_t units;
    std::vector<std::int64_t> sleeps;
  };
  // Unset or "fast" falls back to 532, so 100 units give 53200. 1330 x 200 is exactly the cap of
  // 266000, while 1331 x 200 = 266200 is cut to it.
  const Case cases[] = {
      {std::nullopt, 100, {53200}},
      {std::nullopt, 200, {106400}},
      {"1000", 100, {100000}},
      {"fast", 100, {53200}},
      {"0", 100, {}},
      {"-5", 100, {}},
      {std::nullopt, 0, {}},
      // Every pause is capped at 5 seconds, 266000 iterations.
      {"1330", 200, {266000}},
      {"1331", 200, {266000}},
      {"1331", 100, {133100}},
      {"2147483647", 200, {266000}},
      {"2147483647", 100, {266000}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mdelay.value_or("unset"));
    platform::TestMachine m;
    harness::Setup setup;
    setup.env.clear();
    if (c.mdelay) setup.env.emplace_back("MDELAY", *c.mdelay);
    harness::attach(m, setup);
    delay(c.units);
    EXPECT_EQ(m.sleeps, c.sleeps);
  }
}

}  // namespace

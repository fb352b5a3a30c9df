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
      // A number beyond the 32-bit range is held at its end, not taken for
      // text; text stays text however long its digits.
      {"2147483648", 100, {266000}},
      {"99999999999999999999999", 1, {266000}},
      {"１２３４５６７８９０１２", 1, {266000}},
      {"0000000000000000000001", 100, {100}},
      {"-2147483649", 100, {}},
      {"－99999999999", 100, {}},
      {"99999999999x", 100, {53200}},
      {"+99999999999", 100, {53200}},
      {" 99999999999", 100, {53200}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mdelay.value_or("unset"));
    platform::TestMachine m;
    harness::Setup setup;
    setup.env.clear();
    if (c.mdelay) setup.env.emplace_back("MDELAY", harness::sj(*c.mdelay));
    harness::attach(m, setup);
    delay(c.units);
    EXPECT_EQ(m.sleeps, c.sleeps);
  }
}

}  // namespace

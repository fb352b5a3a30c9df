/*
 * Runs the graphics operations on a test machine that records each driver call, then compares
 * function codes, element bytes and failure output. The element cases go through calls_of, which
 * initialises first and discards those calls, so that just the operation's own remain. The other
 * tests attach a machine themselves, because they examine the initialisation or need to choose the
 * driver's status.
 */
#include "devices/graphics.h"

#include <gtest/gtest.h>

#include <functional>

#include "console/fatal_error.h"
#include "harness/session.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

// The calls one operation makes after a successful gfx_init.
std::vector<platform::GraphicsCall> calls_of(const std::function<void()>& operation) {
  platform::TestMachine m;
  harness::attach(m, {});
  gfx_init();
  m.graphics.clear();
  operation();
  return m.graphics;
}

TEST(GraphicsRequests, ElementsByteForByte) {
  struct Case {
    const char* name;
    std::function<void()> operation;
    std::vector<Bytes> elements;
  };
  // In the line case 360 is 0x0168 and appears as 0x68, 0x01, while -1 appears as 0xFF, 0xFF.
  // Setting a colour yields three elements, in the order they are sent.
  const Case cases[] = {
      {"line",
       [] { gfx_line(360, 8, 384, -1); },
       {{12, 0, 0x5F, 0x40, 8, 0, 0x68, 0x01, 8, 0, 0x80, 0x01, 0xFF, 0xFF}}},
      {"box",
       [] { gfx_box(24, 48, 613, 192); },
       {{12, 0, 0x7F, 0x41, 8, 0, 24, 0, 48, 0, 0x65, 0x02, 192, 0}}},
      {"circle",
       [] { gfx_circle(549, 8, 1); },
       {{10, 0, 0x9F, 0x41, 6, 0, 0x25, 0x02, 8, 0, 1, 0}}},
      {"escape", [] { gfx_escape(7); }, {{10, 0, 0x3F, 0x60, 6, 0, 2, 0, 2, 0, 7, 0}}},
      {"colour",
       [] { gfx_colour(6); },
       {{6, 0, 0x9F, 0x50, 2, 0, 6, 0},
        {6, 0, 0xFF, 0x52, 2, 0, 6, 0},
        {6, 0, 0x9F, 0x53, 2, 0, 6, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto calls = calls_of(c.operation);
    // Stops the case on a different count, since the loop below indexes the expected elements by
    // the number of calls.
    ASSERT_EQ(calls.size(), c.elements.size());
    for (std::size_t i = 0; i < calls.size(); ++i) {
      EXPECT_EQ(calls[i].function_code, 143);
      EXPECT_EQ(calls[i].element, c.elements[i]);
    }
  }
}

TEST(GraphicsRequests, InitialiseThenColour7AndHollowInterior) {
  platform::TestMachine m;
  harness::attach(m, {});
  gfx_init();
  // One initialise call, three elements for the colour and one for the interior style make five,
  // so index 4 is the style.
  ASSERT_EQ(m.graphics.size(), 5u);
  EXPECT_EQ(m.graphics[0].function_code, 128);
  EXPECT_TRUE(m.graphics[0].element.empty());
  EXPECT_EQ(m.graphics[1].element, (Bytes{6, 0, 0x9F, 0x50, 2, 0, 7, 0}));
  EXPECT_EQ(m.graphics[4].element, (Bytes{6, 0, 0xDF, 0x52, 2, 0, 0, 0}));
  m.graphics.clear();
  gfx_clear();
  ASSERT_EQ(m.graphics.size(), 1u);
  EXPECT_EQ(m.graphics[0].function_code, 132);
}

TEST(GraphicsRequests, FailuresEndTheProgramWithTheirMessages) {
  struct Case {
    const char* name;
    bool initialise;
    // The status the driver is to answer with; it is left empty where the operation fails before
    // reaching the driver.
    std::optional<int> status;
    std::function<void()> operation;
    std::string message;  // UTF-8
  };
  const Case cases[] = {
      {"line before init", false, std::nullopt, [] { gfx_line(0, 0, 1, 1); },
       "｢グラフ初期化｣が行われていません。"},
      {"clear before init", false, std::nullopt, [] { gfx_clear(); },
       "｢グラフ初期化｣が行われていません。"},
      {"init refused", false, 1, [] { gfx_init(); }, "GDS.SYSでエラーが発生。"},
      {"nothing answered", false, 128, [] { gfx_init(); }, "GDS.SYSでエラーが発生。"},
      {"element refused", true, 3, [] { gfx_box(0, 0, 1, 1); }, "GDS.SYSでエラーが発生。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform::TestMachine m;
    harness::attach(m, {});
    // Has to precede the failing status, or the initialisation itself would throw outside the try
    // block.
    if (c.initialise) gfx_init();
    m.graphics_status = c.status;
    m.output.clear();
    // Stays -1 when the operation returns normally, so a missing exit fails the status check.
    int status = -1;
    try {
      c.operation();
    } catch (const ProgramExit& e) {
      status = e.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(m.output, harness::sj(c.message) + "\r\n\a");
  }
}

}  // namespace

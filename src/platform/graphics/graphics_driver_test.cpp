/*
 * Drives the graphics driver through its public calls alone and judges it by the returned status,
 * the dots on the plane and the plane's generation counter. Small helpers build protocol blocks as
 * bytes, so the decoder, the driver's attributes and the rasteriser are exercised together. Fixed
 * cases cover plane sizes, call order, the drawing of elements and the reasons for refusal; a
 * seeded random run then feeds in blocks of mixed validity. Tests that draw need a dot mode set
 * and the initialise call made first.
 */
#include "platform/graphics/graphics_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "platform/graphics_protocol.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A block of little-endian 16-bit words, written out as given.
Bytes words(std::initializer_list<int> values) {
  // Negative values come out in two's complement: -1 becomes FF FF, which is how a signed
  // parameter is sent.
  Bytes b;
  for (int v : values) {
    b.push_back(static_cast<std::uint8_t>(v & 0xFF));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  return b;
}

// An element of that class and id, as the protocol lays it out.
Bytes element(int element_class, int id, std::initializer_list<int> parameters) {
  // n counts parameter bytes, and the length word adds 4 for the header and n itself but leaves
  // out its own two bytes. A polyline of four parameters has n = 8, length 12, header 0x405F and
  // 14 bytes in all.
  const int n = static_cast<int>(parameters.size()) * 2;
  Bytes b = words({n + 4, graphics_protocol::header_word({element_class, id}), n});
  const Bytes p = words(parameters);
  b.insert(b.end(), p.begin(), p.end());
  return b;
}

// A driver on the default 640 x 400 plane, initialised.
GraphicsDriver ready_driver() {
  GraphicsDriver d;
  d.set_dot_mode(2);
  // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function that
  // returns void.
  EXPECT_EQ(d.call(graphics_protocol::INITIALISE, {}), 0);
  return d;
}

int status_of(GraphicsStatus s) {
  return static_cast<int>(s);
}

TEST(GraphicsDriver, PlaneSizeFollowsDotMode) {
  struct Case {
    int dot_mode;
    int width;
    int height;
  };
  // Each size is 80 cells by 25: mode 5, at 1120 x 750, has cells of 14 x 30 dots.
  for (const Case& c : {Case{1, 640, 200}, Case{2, 640, 400}, Case{3, 960, 600}, Case{4, 960, 625},
                        Case{5, 1120, 750}}) {
    GraphicsDriver d;
    d.set_dot_mode(c.dot_mode);
    EXPECT_EQ(d.plane().width(), c.width) << c.dot_mode;
    EXPECT_EQ(d.plane().height(), c.height) << c.dot_mode;
  }
}

TEST(GraphicsDriver, FunctionsAndInitialisation) {
  GraphicsDriver d;
  d.set_dot_mode(2);
  const Bytes line = element(4, 2, {0, 0, 5, 0});
  EXPECT_EQ(d.call(graphics_protocol::CLEAR, {}), status_of(GraphicsStatus::NOT_INITIALISED));
  EXPECT_EQ(d.call(graphics_protocol::EXECUTE, line), status_of(GraphicsStatus::NOT_INITIALISED));
  // The line starts at this dot, so it would be lit had the refused call drawn anything.
  EXPECT_EQ(d.plane().at(0, 0), 0);
  // 0, 4 and 15 are the valid function numbers without the 128 added; the others but 255 lie next
  // to a valid code. The driver is still uninitialised here, so this also fixes that an unknown
  // code is reported ahead of NOT_INITIALISED.
  for (int code : {0, 4, 15, 129, 131, 142, 144, 255}) {
    EXPECT_EQ(d.call(code, line), status_of(GraphicsStatus::UNKNOWN_FUNCTION)) << code;
  }
  EXPECT_EQ(d.call(graphics_protocol::INITIALISE, {}), 0);
  EXPECT_EQ(d.call(graphics_protocol::EXECUTE, line), 0);
  EXPECT_EQ(d.plane().at(5, 0), 7);  // white until told otherwise
  EXPECT_EQ(d.call(graphics_protocol::CLEAR, {}), 0);
  EXPECT_EQ(d.plane().at(5, 0), 0);
}

TEST(GraphicsDriver, InitialiseBlanksThePlaneAndResetsTheAttributes) {
  GraphicsDriver d = ready_driver();
  // Fill colour 2, then solid interior, then a rectangle: dot (2, 2) lies inside it and is lit
  // only because the interior is solid.
  ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(5, 23, {2})), 0);
  ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(5, 22, {1})), 0);
  ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(4, 11, {0, 0, 4, 4})), 0);
  ASSERT_EQ(d.plane().at(2, 2), 2);
  ASSERT_EQ(d.call(graphics_protocol::INITIALISE, {}), 0);
  EXPECT_EQ(d.plane().at(2, 2), 0);
  ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(4, 11, {0, 0, 4, 4})), 0);
  // The same rectangle now has a corner in colour 7 and an empty inside, which shows that both the
  // fill colour and the interior style were reset.
  EXPECT_EQ(d.plane().at(0, 0), 7);
  EXPECT_EQ(d.plane().at(2, 2), 0);
}

// Each element the driver knows, as the protocol lays it out, and what it
// leaves on the plane after line colour 2 and fill colour 5.
TEST(GraphicsDriver, ExecutesEachElementKind) {
  struct Dot {
    int x;
    int y;
    int colour;
  };
  struct Case {
    const char* name;
    Bytes block;
    std::vector<Dot> dots;
  };
  // Dots expected to be 0 matter as much as the lit ones: (15, 10) shows that the first segment
  // stops at its end point. The rectangle gives its larger corner first, so the corners must work
  // in either order.
  const Case cases[] = {
      {"polyline, two segments",
       element(4, 2, {10, 10, 14, 10, 20, 30, 20, 33}),
       {{10, 10, 2}, {14, 10, 2}, {15, 10, 0}, {20, 30, 2}, {20, 33, 2}, {16, 20, 0}}},
      {"rectangle outline in the fill colour",
       element(4, 11, {30, 40, 10, 20}),
       {{10, 20, 5}, {30, 40, 5}, {10, 40, 5}, {30, 20, 5}, {20, 30, 0}}},
      {"circle outline in the fill colour",
       element(4, 12, {50, 50, 1}),
       {{49, 50, 5}, {51, 50, 5}, {50, 49, 5}, {50, 51, 5}, {50, 50, 0}}},
      {"escape: nothing", element(6, 1, {2, 2, 7}), {}},
      {"element 5/28: nothing", element(5, 28, {9}), {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    GraphicsDriver d = ready_driver();
    // Line and fill colours differ so that a shape drawn with the wrong attribute shows up.
    ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(5, 4, {2})), 0);
    ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(5, 23, {5})), 0);
    // Read after the two colour elements, so that only the element under test can account for a
    // change.
    const std::uint64_t before = d.plane().generation();
    EXPECT_EQ(d.call(graphics_protocol::EXECUTE, c.block), 0);
    if (c.dots.empty()) {
      EXPECT_EQ(d.plane().generation(), before);
    }
    for (const Dot& dot : c.dots) {
      EXPECT_EQ(d.plane().at(dot.x, dot.y), dot.colour) << dot.x << "," << dot.y;
    }
  }
}

TEST(GraphicsDriver, SolidInteriorFillsRectanglesAndCirclesUntilHollowAgain) {
  GraphicsDriver d = ready_driver();
  ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(5, 23, {12})), 0);
  ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(5, 22, {1})), 0);
  ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(4, 11, {0, 0, 8, 8})), 0);
  ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(4, 12, {100, 100, 5})), 0);
  EXPECT_EQ(d.plane().at(4, 4), 12);
  EXPECT_EQ(d.plane().at(100, 100), 12);
  // Off both axes yet inside: 3 and 3 from the centre is about 4.2 dots, under the radius of 5. It
  // catches a fill that covers only the middle row and column.
  EXPECT_EQ(d.plane().at(103, 103), 12);
  ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(5, 22, {0})), 0);
  // Drawn at x = 200, clear of the solid rectangle, whose dots would otherwise still be lit inside
  // it.
  ASSERT_EQ(d.call(graphics_protocol::EXECUTE, element(4, 11, {200, 0, 208, 8})), 0);
  EXPECT_EQ(d.plane().at(204, 4), 0);
  EXPECT_EQ(d.plane().at(204, 8), 12);
}

// Every malformed form is refused with its reason, and nothing is drawn.
TEST(GraphicsDriver, RefusesMalformedBlocks) {
  // The lengths agree with each other (206 = 202 + 4, and 208 bytes in all), so only the limit of
  // 200 parameter bytes is broken.
  Bytes oversized = words({206, 0x405F, 202});  // a 101-parameter polyline
  oversized.resize(208, 0);
  Bytes beyond_block = element(4, 2, {1, 1, 2, 2});
  beyond_block.pop_back();  // word 0 promises one byte more than there is
  struct Case {
    const char* name;
    Bytes block;
    GraphicsStatus status;
  };
  // Blocks are kept well formed up to the fault they name, so that an earlier check does not
  // answer first. The odd n of 3, for instance, comes with a matching length word of 7. In the
  // header cases the low five bits are 2 and 30, where the long form has 31.
  const Case cases[] = {
      {"empty block", {}, GraphicsStatus::BAD_LENGTH},
      {"shorter than its fixed words", {6, 0, 0x9F, 0x50, 2}, GraphicsStatus::BAD_LENGTH},
      {"length word short of n + 4", words({10, 0x405F, 8, 1, 1, 2, 2}),
       GraphicsStatus::BAD_LENGTH},
      {"length word past the block", beyond_block, GraphicsStatus::BAD_LENGTH},
      {"odd n", words({7, 0x509F, 3, 2, 0}), GraphicsStatus::BAD_LENGTH},
      {"n over 200", oversized, GraphicsStatus::BAD_LENGTH},
      {"short-form header", words({6, 0x5082, 2, 2}), GraphicsStatus::BAD_HEADER},
      {"header low bits 30", words({6, 0x509E, 2, 2}), GraphicsStatus::BAD_HEADER},
      {"POLYLINE 4/1", element(4, 1, {1, 1, 2, 2}), GraphicsStatus::UNKNOWN_ELEMENT},
      {"class 7", element(7, 2, {1}), GraphicsStatus::UNKNOWN_ELEMENT},
      {"class 0 id 0", element(0, 0, {}), GraphicsStatus::UNKNOWN_ELEMENT},
      {"line colour id in class 4", element(4, 4, {2}), GraphicsStatus::UNKNOWN_ELEMENT},
      {"polyline without points", element(4, 2, {}), GraphicsStatus::BAD_PARAMETER_COUNT},
      {"polyline with a lone point", element(4, 2, {1, 1, 2, 2, 3, 3}),
       GraphicsStatus::BAD_PARAMETER_COUNT},
      {"rectangle of one point", element(4, 11, {1, 1}), GraphicsStatus::BAD_PARAMETER_COUNT},
      {"rectangle of three points", element(4, 11, {1, 1, 2, 2, 3, 3}),
       GraphicsStatus::BAD_PARAMETER_COUNT},
      {"circle without radius", element(4, 12, {5, 5}), GraphicsStatus::BAD_PARAMETER_COUNT},
      {"colour without value", element(5, 4, {}), GraphicsStatus::BAD_PARAMETER_COUNT},
      {"fill colour twice", element(5, 23, {1, 2}), GraphicsStatus::BAD_PARAMETER_COUNT},
      {"escape of two words", element(6, 1, {2, 2}), GraphicsStatus::BAD_PARAMETER_COUNT},
      {"line colour 16", element(5, 4, {16}), GraphicsStatus::BAD_PARAMETER},
      {"fill colour -1", element(5, 23, {-1}), GraphicsStatus::BAD_PARAMETER},
      {"interior style 2", element(5, 22, {2}), GraphicsStatus::BAD_PARAMETER},
      {"negative radius", element(4, 12, {5, 5, -1}), GraphicsStatus::BAD_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new driver for each case, so no case depends on what an earlier one left behind.
    GraphicsDriver d = ready_driver();
    const std::uint64_t before = d.plane().generation();
    EXPECT_EQ(d.call(graphics_protocol::EXECUTE, c.block), status_of(c.status));
    EXPECT_EQ(d.plane().generation(), before);
  }
}

// The block's own length word bounds what is read: bytes after it are ignored.
TEST(GraphicsDriver, ReadsNoFurtherThanTheBlockSays) {
  GraphicsDriver d = ready_driver();
  Bytes block = element(4, 2, {1, 1, 3, 1});
  // Read as parameters, these bytes would be a second segment from (16, 32) to (48, 64); its end
  // point is the dot checked below.
  block.insert(block.end(), {0x10, 0x00, 0x20, 0x00, 0x30, 0x00, 0x40, 0x00});
  EXPECT_EQ(d.call(graphics_protocol::EXECUTE, block), 0);
  EXPECT_EQ(d.plane().at(3, 1), 7);
  EXPECT_EQ(d.plane().at(0x30, 0x40), 0);
}

// Blocks of every shape, most with consistent lengths and a known header:
// whatever they say, the driver answers with a status and stays on its plane
// (the sanitizer build checks every access).
TEST(GraphicsDriver, AnswersEveryBlockWithinItsBounds) {
  // The fixed seed repeats the same blocks on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(6);
  const auto pick = [&random](int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(random);
  };
  const int known[][2] = {{4, 2}, {4, 11}, {4, 12}, {5, 4}, {5, 22}, {5, 23}, {5, 28}, {6, 1}};
  // One driver serves all rounds, so attributes set by an accepted block stay in force for the
  // shapes that follow.
  GraphicsDriver d = ready_driver();
  for (int round = 0; round < 20000; ++round) {
    // Half the rounds take an even n from 0 to 6, enough for up to three parameters; the rest may
    // also be odd or over the limit of 200.
    const int n = pick(0, 1) != 0 ? 2 * pick(0, 3) : pick(0, 260);
    // The upper bound of 7 is the last row of the table and has to grow with it.
    const auto& [element_class, id] = known[pick(0, 7)];
    const int header = pick(0, 9) != 0 ? element_class << 12 | id << 5 | 31 : pick(0, 0xFFFF);
    const int length = pick(0, 9) != 0 ? n + 4 : pick(0, 0xFFFF);
    Bytes block = words({length, header, n});
    while (block.size() < static_cast<std::size_t>(n) + 6) {
      // Half the bytes are kept to 20 or less, which makes small values, such as valid colours,
      // come up more often.
      block.push_back(static_cast<std::uint8_t>(pick(0, 1) != 0 ? pick(0, 255) : pick(0, 20)));
    }
    // Cuts up to seven bytes or adds up to two, so the block may disagree with its length word.
    // With n = 0 it holds 6 bytes, and a cut of 7 would give -1, which max turns into an empty
    // block before the conversion to an unsigned size.
    block.resize(
        static_cast<std::size_t>(std::max(0, static_cast<int>(block.size()) + pick(-7, 2))));
    const int status = d.call(graphics_protocol::EXECUTE, block);
    ASSERT_GE(status, 0);
    // BAD_PARAMETER has the highest value of the statuses; one added after it would need this
    // bound moved.
    ASSERT_LE(status, status_of(GraphicsStatus::BAD_PARAMETER));
  }
  EXPECT_EQ(d.plane().width(), 640);
  EXPECT_EQ(d.plane().height(), 400);
}

}  // namespace
}  // namespace platform

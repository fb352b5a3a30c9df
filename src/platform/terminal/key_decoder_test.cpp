#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace platform {
namespace {

// The key bytes for some terminal bytes; `timed_out` lets the wait for the
// rest of a sequence run out at the end.
std::string decode(std::string_view bytes, bool utf8 = true, bool timed_out = false) {
  KeyDecoder d(utf8);
  for (char b : bytes) d.feed(static_cast<std::uint8_t>(b));
  if (timed_out) d.expire();
  std::string keys;
  while (const auto k = d.next()) keys.push_back(static_cast<char>(*k));
  return keys;
}

struct Case {
  const char* what;
  std::string bytes;
  std::string keys;
};

TEST(KeyDecoder, TableOfSequences) {
  const Case cases[] = {
      {"plain keys", "a1 \t\r", "a1 \t\r"},
      {"line feed is CR", "x\n", "x\r"},
      {"Backspace's 127 is BS", "12\x7f", "12\b"},
      {"Delete is 127", "\x1b[3~", "\x7f"},
      {"arrows, CSI form", "\x1b[A\x1b[B\x1b[C\x1b[D", "\x1e\x1f\x1c\x1d"},
      {"arrows, SS3 form", "\x1bOA\x1bOB\x1bOC\x1bOD", "\x1e\x1f\x1c\x1d"},
      {"function keys dropped whole", "\x1bOP\x1b[15~\x1b[24~x", "x"},
      {"Home, End, Page Up dropped", "\x1b[H\x1b[F\x1b[1~\x1b[5~", ""},
      {"modified arrow dropped", "\x1b[1;5C", ""},
      {"SS3 with Delete's parameter is not Delete", "\x1bO3~", ""},
      {"ESC then a letter", "\x1bx", "\x1bx"},
      {"ESC then Backspace", "\x1b\x7f", "\x1b\b"},
      {"ESC ESC then an arrow", "\x1b\x1b[C", "\x1b\x1c"},
      {"cut-off sequence dropped, next byte kept", "\x1b[1\r", "\r"},
      {"ctrl-C and NUL pass", std::string("\x03\x00", 2), std::string("\x03\x00", 2)},
      {"late replies to the display queries dropped whole",
       "\x1b_Gi=31;OK\x1b\\\x1bP>|kitty(0.26.5)\x1b\\\x1b]11;rgb:ffff/ffff/ffff\a"
       "\x1b[6;17;8t\x1b[?2;0;640;425S\x1b[?62;cx",
       "x"},
      {"a string cut off by an arrow key", "\x1b]11;rgb\x1b[Cy", "\x1cy"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
}

// The replies a resize asks for are dropped as keys and seen by the machine.
TEST(KeyDecoder, TellsTheCellSizeAndDeviceAttributesOfLateReplies) {
  KeyDecoder d(true);
  for (char b : std::string_view("a\x1b[6;17;8tb\x1b[6;20;10t\x1b[4;425;640t\x1b[?62;c")) {
    d.feed(static_cast<std::uint8_t>(b));
  }
  EXPECT_EQ(d.next(), 'a');
  EXPECT_EQ(d.next(), 'b');
  EXPECT_FALSE(d.next());
  EXPECT_EQ(d.take_cell_size(), (PixelSize{10, 20})) << "the last one";
  EXPECT_FALSE(d.take_cell_size());
  EXPECT_TRUE(d.take_device_attributes());
  EXPECT_FALSE(d.take_device_attributes());

  for (char b : std::string_view("\x1b[6;0;8t\x1b[6;17t\x1bO6;17;8t\x1b[c")) {
    d.feed(static_cast<std::uint8_t>(b));
  }
  EXPECT_FALSE(d.take_cell_size()) << "a zero, a missing field, SS3: no cell size";
  EXPECT_FALSE(d.take_device_attributes()) << "a request, not a reply";
}

TEST(KeyDecoder, LoneEscapeOnlyWhenTheWaitRunsOut) {
  KeyDecoder d(true);
  d.feed(27);
  EXPECT_TRUE(d.waiting());
  EXPECT_FALSE(d.next());
  d.expire();
  EXPECT_FALSE(d.waiting());
  EXPECT_EQ(d.next(), 27);
  EXPECT_FALSE(d.next());

  EXPECT_EQ(decode("\x1b[", true, true), "");
  EXPECT_EQ(decode("\x1bO", true, true), "");
  EXPECT_EQ(decode("\xe3\x81", true, true), "");
  EXPECT_EQ(decode("\x1bP>|XTerm(3", true, true), "");
}

TEST(KeyDecoder, Utf8TextBecomesCp932) {
  EXPECT_EQ(decode("あ"), utf8_to_cp932("あ"));
  EXPECT_EQ(decode("１９５６年"), utf8_to_cp932("１９５６年"));
  EXPECT_EQ(decode("ｱ"), "\xb1");                 // half-width katakana: one byte
  EXPECT_EQ(decode("x\xf0\x9f\x98\x80y"), "xy");  // an emoji CP932 lacks
  EXPECT_EQ(decode("x\x81\xffy"), "xy");          // bytes that start nothing
  EXPECT_EQ(decode("\xe3\x81z"), "z");            // a character cut short
  EXPECT_EQ(decode("\xe3\x81\x1b[C"), "\x1c");
  EXPECT_EQ(decode("\xc0\x80"), "");  // overlong form
}

TEST(KeyDecoder, WithoutUtf8HighBytesPassUnchanged) {
  EXPECT_EQ(decode("\x82\xa0\xb1", false), "\x82\xa0\xb1");
  EXPECT_EQ(decode("\x1b[A\n", false), "\x1e\r");
}

}  // namespace
}  // namespace platform

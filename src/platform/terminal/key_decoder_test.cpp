#include "platform/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include "platform/cp932.h"

namespace platform {
namespace {

void feed(KeyDecoder& d, std::string_view bytes) {
  for (char b : bytes) d.feed(static_cast<std::uint8_t>(b));
}

std::string keys_of(KeyDecoder& d) {
  std::string keys;
  while (const auto k = d.next()) keys.push_back(static_cast<char>(*k));
  return keys;
}

// The key bytes for some terminal bytes; `timed_out` lets the wait for the
// rest of a sequence run out at the end.
std::string decode(std::string_view bytes, bool utf8 = true, bool timed_out = false) {
  KeyDecoder d(utf8);
  feed(d, bytes);
  if (timed_out) d.expire();
  return keys_of(d);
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
  for (char b : std::string_view("a\x1b[6;17;8tb\x1b[6;20;10t\x1b[4;425;640t\x1b[?2;0;560;350S"
                                 "\x1b[?62;c")) {
    d.feed(static_cast<std::uint8_t>(b));
  }
  EXPECT_EQ(d.next(), 'a');
  EXPECT_EQ(d.next(), 'b');
  EXPECT_FALSE(d.next());
  const DisplayReplies sizes = d.take_sizes();
  EXPECT_EQ(sizes.cell, (PixelSize{10, 20})) << "the last one";
  EXPECT_EQ(sizes.text_area, (PixelSize{640, 425}));
  EXPECT_EQ(sizes.sixel_geometry, (PixelSize{560, 350}));
  EXPECT_EQ(d.take_sizes(), DisplayReplies{});
  EXPECT_TRUE(d.take_device_attributes());
  EXPECT_FALSE(d.take_device_attributes());

  for (char b : std::string_view("\x1b[6;0;8t\x1b[6;17t\x1bO6;17;8t\x1b[4;425t\x1b[?2;3S\x1b[c")) {
    d.feed(static_cast<std::uint8_t>(b));
  }
  EXPECT_EQ(d.next(), std::nullopt);
  EXPECT_EQ(d.take_sizes(), DisplayReplies{})
      << "a zero, a missing field, SS3, a refusal: no sizes";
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

// Terminal replies that may come after the wait for them ran out, split
// anywhere: each is dropped whole, the keys around it kept.
TEST(KeyDecoder, LateRepliesAreDroppedWholeAtEverySplit) {
  const Case replies[] = {
      {"cursor report", "\x1b[12;1R", ""},
      {"text area in pixels", "\x1b[4;425;640t", ""},
      {"cell size", "\x1b[6;17;8t", ""},
      {"sixel geometry", "\x1b[?2;0;640;425S", ""},
      {"colour registers", "\x1b[?1;0;1024S", ""},
      {"device attributes, empty last field", "\x1b[?62;c", ""},
      {"device attributes, long", "\x1b[?63;1;2;4;6;9;15;16;22;28c", ""},
      {"APC graphics answer", "\x1b_Gi=31;OK\x1b\\", ""},
      {"DCS version", "\x1bP>|XTerm(379)\x1b\\", ""},
      {"OSC background, ST", "\x1b]11;rgb:0000/0000/0000\x1b\\", ""},
      {"OSC background, BEL", "\x1b]11;rgb:ffff/ffff/dddd\a", ""},
      {"OSC with UTF-8", "\x1b]2;\xe5\xb9\xb4\x1b\\", ""},
  };
  for (const Case& c : replies) {
    // Kept whole where replies are kept, a string ended by ST.
    std::string kept = c.bytes;
    if (kept.ends_with('\a')) kept.replace(kept.size() - 1, 1, "\x1b\\");
    // k: the reply's first k bytes come in one read, the rest much later.
    // After a lone ESC (k == 1) the wait does not run out: the machine holds
    // such an ESC while a reply is owed.
    for (std::size_t k = 1; k < c.bytes.size(); ++k) {
      const std::string_view reply = c.bytes;
      KeyDecoder d(true);
      d.keep_replies(true);
      feed(d, "a");
      feed(d, reply.substr(0, k));
      if (k > 1) {
        EXPECT_FALSE(d.waiting()) << c.what << ", split at " << k;
        d.expire();
      }
      feed(d, reply.substr(k));
      feed(d, "b");
      EXPECT_EQ(keys_of(d), "ab") << c.what << ", split at " << k;
      EXPECT_EQ(d.take_replies(), std::vector<std::string>{kept}) << c.what << ", split at " << k;
    }
    // Every byte apart, the wait running out after each but the ESC.
    KeyDecoder d(true);
    for (std::size_t i = 0; i < c.bytes.size(); ++i) {
      d.feed(static_cast<std::uint8_t>(c.bytes[i]));
      if (i > 0) d.expire();
    }
    EXPECT_FALSE(d.next()) << c.what << ", every byte apart";
  }
}

// Only whole replies are kept, and only while asked for; keys never.
TEST(KeyDecoder, RepliesKeptWhileAskedFor) {
  const std::string long_string = "\x1b]11;" + std::string(300, 'x') + "\x1b\\";
  const Case cases[] = {
      {"keys", "a\x1b[A\x1b[3~\x1bOP\r", ""},
      {"a string cut by a key", "\x1bP>|fo\x03", ""},
      {"a string cut by another sequence", "\x1b]11;rgb\x1b[?62c", "\x1b[?62c"},
      {"too long to be a reply", long_string + "\x1b[5;1R", "\x1b[5;1R"},
  };
  for (const Case& c : cases) {
    KeyDecoder d(true);
    d.keep_replies(true);
    feed(d, c.bytes);
    const std::vector<std::string> kept = d.take_replies();
    EXPECT_EQ(kept.empty() ? "" : kept.back(), c.keys) << c.what;
    EXPECT_LE(kept.size(), 1U) << c.what;
  }
  KeyDecoder d(true);
  feed(d, "\x1b[5;1R");
  EXPECT_TRUE(d.take_replies().empty()) << "not asked for";
}

TEST(KeyDecoder, StringsEndAtTheirTerminatorOrAControlKey) {
  const Case cases[] = {
      {"Enter cuts a string and is a key", "\x1b]11;rgb\rx", "\rx"},
      {"Ctrl-C cuts a string and is a key", "\x1bPabc\x03", "\x03"},
      {"an arrow after a cut string", "\x1b_Gi=1\x1b[C", "\x1c"},
      {"ESC ESC inside a string: the first is a key", "\x1b]x\x1b\x1b[D", "\x1b\x1d"},
      {"printable keys inside are dropped", "\x1b]abc\x1b\\def", "def"},
      {"DEL and high bytes inside are dropped", "\x1bP\x7f\xff\x1b\\z", "z"},
  };
  for (const Case& c : cases) EXPECT_EQ(decode(c.bytes), c.keys) << c.what;
  // The terminator's ESC waits for its backslash however long it takes.
  EXPECT_EQ(decode("\x1b_Gi=31;OK\x1b", true, true), "");
}

TEST(KeyDecoder, AnOwedReplyIsPaidByItsFinalByteOnly) {
  KeyDecoder d(true);
  EXPECT_FALSE(d.reply_expected());
  d.expect_reply('R');
  feed(d, "\x1b[C\x1bOR\x1b[R\x1b[?62;c");
  EXPECT_TRUE(d.reply_expected());  // an arrow, SS3 R, a bare CSI R, a DA1
  d.feed(27);                       // the reply's ESC alone: the machine waits on, the rest comes
  EXPECT_TRUE(d.waiting());
  feed(d, "[12;1R");
  EXPECT_FALSE(d.reply_expected());
  EXPECT_EQ(d.next(), KEY_RIGHT);
  EXPECT_FALSE(d.next());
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

// A character begun waits for its rest however the bytes come apart; one
// that cannot be valid is nothing at once, and the byte that showed it is
// read anew.
TEST(KeyDecoder, ACharacterBegunWaitsUntilItIsWholeOrInvalid) {
  struct Begun {
    const char* what;
    std::string bytes;
    bool begun;  // still waiting for the rest of a character
    std::string keys;
  };
  const Begun cases[] = {
      {"a lead byte", "\xe3", true, ""},
      {"two of three bytes", "\xe3\x81", true, ""},
      {"whole", "\xe3\x81\x82", false, utf8_to_cp932("あ")},
      {"four-byte form begun", "\xf0\x9f", true, ""},
      {"overlong three-byte form", "\xe0\x80", false, ""},
      {"surrogate", "\xed\xa0", false, ""},
      {"past U+10FFFF", "\xf4\x90", false, ""},
      {"a key cuts it off and is a key", "\xe3\x81x", false, "x"},
      {"a new character cuts it off", "\xe3\xe3\x81\x82", false, utf8_to_cp932("あ")},
  };
  for (const Begun& c : cases) {
    KeyDecoder d(true);
    feed(d, c.bytes);
    EXPECT_EQ(d.character_begun(), c.begun) << c.what;
    EXPECT_EQ(keys_of(d), c.keys) << c.what;
    feed(d, "y");
    EXPECT_EQ(keys_of(d), "y") << c.what << ": the next key is kept";
  }
}

TEST(KeyDecoder, WithoutUtf8HighBytesPassUnchanged) {
  EXPECT_EQ(decode("\x82\xa0\xb1", false), "\x82\xa0\xb1");
  EXPECT_EQ(decode("\x1b[A\n", false), "\x1e\r");
}

}  // namespace
}  // namespace platform

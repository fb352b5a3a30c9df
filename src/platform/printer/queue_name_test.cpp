#include "platform/printer/queue_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Text from outside shown on a line of its own: what does not show as itself
// (controls, Unicode's format and direction characters, bytes of no UTF-8
// character, overlong forms, surrogates) as the \xNN of its bytes, so that no
// text can move the cursor, clear the screen or reorder the line around it.
TEST(QueueName, EscapedTextCannotChangeTheLineItIsOn) {
  struct Case {
    const char* name;
    std::string text;
    std::string shown;
  };
  const Case cases[] = {
      {"plain text and kana", "out of paper \xE7\x94\xA8\xE7\xB4\x99",
       "out of paper \xE7\x94\xA8\xE7\xB4\x99"},
      {"a backslash", "a\\b", "a\\\\b"},
      {"C0 controls and DEL", "\x1b[2J\a\x7f", "\\x1B[2J\\x07\\x7F"},
      {"a C1 control",
       "\xC2\x9B"
       "2J",
       "\\xC2\\x9B2J"},
      {"right-to-left override",
       "abc\xE2\x80\xAE"
       "fdp.exe",
       "abc\\xE2\\x80\\xAEfdp.exe"},
      {"isolates",
       "\xE2\x81\xA6"
       "a\xE2\x81\xA9",
       "\\xE2\\x81\\xA6a\\xE2\\x81\\xA9"},
      {"marks", "\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\xE2\\x80\\x8E\\xE2\\x80\\x8F\\xD8\\x9C"},
      {"zero width space, byte order mark", "a\xE2\x80\x8B\xEF\xBB\xBF",
       "a\\xE2\\x80\\x8B\\xEF\\xBB\\xBF"},
      {"line separator",
       "a\xE2\x80\xA8"
       "b",
       "a\\xE2\\x80\\xA8b"},
      {"a tag character", "\xF3\xA0\x81\x81", "\\xF3\\xA0\\x81\\x81"},
      {"an overlong right-to-left override", "\xF0\x82\x80\xAE", "\\xF0\\x82\\x80\\xAE"},
      {"a surrogate", "\xED\xA0\x80", "\\xED\\xA0\\x80"},
      {"a byte of no character, one cut short", "\xFF\xE2\x80", "\\xFF\\xE2\\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(platform::escaped(c.text), c.shown);
  }
}

}  // namespace

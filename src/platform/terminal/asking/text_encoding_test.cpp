#include "platform/terminal/asking/text_encoding.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(TextEncoding, CharsetsOfCodesetsAndLocaleNames) {
  struct Case {
    const char* name;
    LocaleCharset codeset;  // the name taken as a codeset
    LocaleCharset locale;   // the name taken as a locale's
  };
  using L = LocaleCharset;
  const Case cases[] = {
      {"UTF-8", L::UTF8, L::OTHER},
      {"utf8", L::UTF8, L::OTHER},
      {"ANSI_X3.4-1968", L::OTHER, L::OTHER},  // C and POSIX
      {"ISO-8859-1", L::OTHER, L::OTHER},
      {"SHIFT_JIS", L::SHIFT_JIS, L::OTHER},
      {"CP932", L::SHIFT_JIS, L::OTHER},
      {"EUC-JP", L::OTHER, L::OTHER},
      {"C.UTF-8", L::OTHER, L::UTF8},
      {"en_US.UTF-8@euro", L::OTHER, L::UTF8},
      {"ja_JP.SJIS", L::OTHER, L::SHIFT_JIS},
      {"ja_JP.Shift_JIS", L::OTHER, L::SHIFT_JIS},
      {"de_DE.ISO-8859-1", L::OTHER, L::OTHER},
      {"C", L::OTHER, L::OTHER},
      {"", L::OTHER, L::OTHER},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(codeset_charset(c.name), c.codeset) << c.name;
    EXPECT_EQ(locale_name_charset(c.name), c.locale) << c.name;
  }
}

// Locales by what the terminal does with ■'s three UTF-8 bytes: how many
// columns on the cursor went, or no answer, or no terminal at all.
TEST(TextEncoding, LocalesByTerminalBehaviours) {
  using L = LocaleCharset;
  struct Behaviour {
    const char* what;
    bool terminal;
    std::optional<int> columns;
  };
  const Behaviour behaviours[] = {
      {"UTF-8 terminal, ■ narrow", true, 1},   {"UTF-8 terminal, ■ wide", true, 2},
      {"single-byte terminal", true, 3},       {"no answer", true, std::nullopt},
      {"not a terminal", false, std::nullopt},
  };
  struct Locale {
    L charset;
    bool asked;
    const char* utf8;  // by behaviour, in the order above: 'u' UTF-8, 'c' CP932
  };
  const Locale locales[] = {
      {L::UTF8, false, "uuuuu"},
      {L::SHIFT_JIS, false, "ccccc"},
      {L::OTHER, true, "uuccc"},  // C, POSIX, Latin-1
  };
  for (const Locale& l : locales) {
    for (std::size_t b = 0; b < std::size(behaviours); ++b) {
      const Behaviour& behaviour = behaviours[b];
      EXPECT_EQ(encoding_asked(l.charset, behaviour.terminal), l.asked && behaviour.terminal)
          << static_cast<int>(l.charset) << ", " << behaviour.what;
      EXPECT_EQ(utf8_text(l.charset, behaviour.terminal, behaviour.columns), l.utf8[b] == 'u')
          << static_cast<int>(l.charset) << ", " << behaviour.what;
    }
  }
}

}  // namespace
}  // namespace platform

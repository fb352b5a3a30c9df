// Which encoding the program's text takes to the terminal (and the keys
// from it): UTF-8, converted from the program's CP932, or CP932 as the
// program writes it. The locale's character set decides, and in a terminal
// under a locale that is neither UTF-8 nor Shift-JIS what the terminal does:
// a UTF-8 terminal gets UTF-8 whatever the locale.
#pragma once

#include <optional>
#include <string_view>

namespace platform {

enum class LocaleCharset { UTF8, SHIFT_JIS, OTHER };

// The charset of a codeset's name, as nl_langinfo(CODESET) gives it.
LocaleCharset codeset_charset(std::string_view codeset);

// The charset a locale's name gives ("ja_JP.SJIS", "en_US.UTF-8@euro"),
// for a locale the system does not have.
LocaleCharset locale_name_charset(std::string_view name);

// Whether the terminal's way with UTF-8 is asked: in a terminal under a
// locale that is neither UTF-8 nor Shift-JIS.
bool encoding_asked(LocaleCharset locale, bool terminal);

// Whether the text goes out as UTF-8: under a UTF-8 locale, or where the
// terminal was asked and the cursor went one or two columns on for ■'s three
// UTF-8 bytes. Three columns (a single-byte terminal), no answer and output
// that is no terminal keep CP932; an answer after the start's bound is taken
// when it comes.
bool utf8_text(LocaleCharset locale, bool terminal, std::optional<int> square_columns);

}  // namespace platform

/*
 * Sorts charset names into three groups by spelling; the group alone decides the encoding unless
 * it is OTHER, when the cursor's measured advance does.
 */
#include "platform/terminal/asking/text_encoding.h"

#include <string>

namespace platform {

LocaleCharset codeset_charset(std::string_view codeset) {
  std::string name;
  for (char c : codeset) {
    // With separators dropped and ASCII letters raised, "Shift_JIS" and "shift-jis" both compare
    // as SHIFTJIS.
    if (c == '-' || c == '_') continue;
    name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
  }
  if (name == "UTF8") return LocaleCharset::UTF8;
  for (std::string_view sjis : {"SHIFTJIS", "SJIS", "CP932", "WINDOWS31J", "MSKANJI"}) {
    if (name == sjis) return LocaleCharset::SHIFT_JIS;
  }
  return LocaleCharset::OTHER;
}

LocaleCharset locale_name_charset(std::string_view name) {
  const std::size_t dot = name.find('.');
  if (dot == std::string_view::npos) return LocaleCharset::OTHER;
  const std::string_view codeset = name.substr(dot + 1);
  // Without an @ the find gives npos and the whole rest is kept; "UTF-8@euro" is cut to "UTF-8".
  return codeset_charset(codeset.substr(0, codeset.find('@')));
}

bool encoding_asked(LocaleCharset locale, bool terminal) {
  return terminal && locale == LocaleCharset::OTHER;
}

bool utf8_text(LocaleCharset locale, bool terminal, std::optional<int> square_columns) {
  if (locale != LocaleCharset::OTHER) return locale == LocaleCharset::UTF8;
  // The optional is tested before it is read.
  return encoding_asked(locale, terminal) && square_columns &&
         (*square_columns == 1 || *square_columns == 2);
}

}  // namespace platform

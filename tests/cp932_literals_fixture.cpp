// Literals that are awkward to rewrite as CP932 escapes. The build compiles
// this file once with the execution character set and once from its rewritten
// copy; the objects must hold the same bytes. Comments stay as they are, even
// with "quotes", 'apostrophes' and テキスト in them. /* also this */
#include <cstdint>

extern const char* const cp932_fixture_texts[];
extern const char8_t* const cp932_fixture_utf8;
extern const char cp932_fixture_chars[];
extern const std::int64_t cp932_fixture_number;

const char* const cp932_fixture_texts[] = {
    "ソ表能十",                // trail bytes 0x5C, the backslash
    "ソ\\表\"能'",             // escapes next to them
    "\x41あ\101い1",           // hexadecimal and octal escapes before texts
    "あ1234５６ｱｲｳ｡",          // digits after a converted character
    "\u3042\U00003044\u0041",  // universal character names
    "～－∥￢¢£¬",              // characters whose CP932 mapping differs by table
    R"(raw あ "quoted" \n ?)",
    R"x(two
lines ソ )" end)x",
    ""
    "連結"
    "された",
};

const char8_t* const cp932_fixture_utf8 = u8"そのまま";
const char cp932_fixture_chars[] = {'｡', 'ｱ', '\'', '"', '\\'};
const std::int64_t cp932_fixture_number = 1'000'000;  // 'separators' then "テキスト"

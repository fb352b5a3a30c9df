// The codes of the keys as wait_key returns them; a double-byte character
// arrives as lead * 256 + trail.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t KEY_INTERRUPT = 3;  // Ctrl-C
inline constexpr std::uint16_t KEY_BS = 8;
inline constexpr std::uint16_t KEY_TAB = 9;  // [ﾀﾌﾞ]
inline constexpr std::uint16_t KEY_CR = 13;
inline constexpr std::uint16_t KEY_EXECUTE = KEY_CR;  // [実行] sends a CR
inline constexpr std::uint16_t KEY_CTRL_X = 24;
inline constexpr std::uint16_t KEY_ESC = 27;    // [終了]
inline constexpr std::uint16_t KEY_SPACE = 32;  // [空白]
// Read as ESC by the key poll, as is a 0 prefix.
inline constexpr std::uint16_t KEY_DEL = 127;

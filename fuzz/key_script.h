// Fuzz input as keys a user types: every byte is one key typed after a moment
// with nothing pending, except that a byte 0 is a marker for the byte after
// it: 0 0 is an interrupt from outside, 0 b is b arriving at once after the
// key before it (so ESC then 0 b is a prefixed key, not a lone ESC). The byte
// 0 as a key reads as ESC anyway, so no key is lost to the marker.
#pragma once

#include <cstdint>
#include <span>

#include "harness/session.h"

harness::Script key_script(std::span<const std::uint8_t> bytes);

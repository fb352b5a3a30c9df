// The terminal's graphic rendition and the shortest SGR sequence that
// changes it.
#pragma once

#include <cstdint>
#include <string>

namespace platform {

// SGR foreground code (0 default), reverse, and a black background (on a
// painted screen) or the default.
struct Rendition {
  std::uint8_t foreground = 0;
  bool reverse = false;
  bool black = false;
  bool operator==(const Rendition&) const = default;
};

// Brings the terminal's rendition to `wanted` by the shorter of a change of
// what differs and a reset; a blank cell does not care for the foreground,
// only for its background.
void change_rendition(std::string& out, Rendition& current, Rendition wanted,
                      bool foreground_matters);

}  // namespace platform

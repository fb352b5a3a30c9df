/*
 * Turns fuzz bytes into a typing script in one pass; a zero consumes the byte after it, and a zero
 * at the very end adds nothing.
 */
#include "key_script.h"

#include <string>

harness::Script key_script(std::span<const std::uint8_t> bytes) {
  harness::Script script;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] != 0) {
      script.burst(std::string(1, static_cast<char>(bytes[i])));
    } else if (i + 1 < bytes.size()) {
      ++i;
      if (bytes[i] == 0) {
        script.interrupt();
      } else {
        script.ahead(std::string(1, static_cast<char>(bytes[i])));
      }
    }
  }
  return script;
}

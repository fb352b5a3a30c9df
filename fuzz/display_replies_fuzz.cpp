// The display reply parser, fed the bytes as reads bring them: the same
// replies and keys however the bytes are split.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/terminal/asking/display_replies.h"
#include "splits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  check_every_split<platform::DisplayReplies>(
      std::string_view(reinterpret_cast<const char*>(data), size), platform::take_display_replies);
  return 0;
}

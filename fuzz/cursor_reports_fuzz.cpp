// The cursor-report parser of the width probe, fed the bytes as reads bring
// them: the same reports and keys however the bytes are split.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/asking/ambiguous_width.h"
#include "splits.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Reports = std::vector<platform::CursorReport>;
  check_every_split<Reports>(std::string_view(reinterpret_cast<const char*>(data), size),
                             [](std::string& input, Reports& reports, std::string& keys) {
                               for (const auto& r : platform::take_cursor_reports(input, keys)) {
                                 reports.push_back(r);
                               }
                             });
  return 0;
}

// The graphics driver on any sequence of calls, each element block as it
// comes: every call answers one of the driver's statuses, a refused call
// leaves the plane as it was, and an accepted element reads as the element
// the block encodes.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "finding.h"
#include "harness/graphics_calls.h"
#include "platform/graphics/element_decoder.h"
#include "platform/graphics/graphics_driver.h"

namespace {

using platform::GraphicsStatus;

// The class and id of each kind of element.
std::pair<int, int> element_code(platform::ElementKind kind) {
  switch (kind) {
    case platform::ElementKind::DISJOINT_POLYLINE:
      return {4, 2};
    case platform::ElementKind::RECTANGLE:
      return {4, 11};
    case platform::ElementKind::CIRCLE:
      return {4, 12};
    case platform::ElementKind::LINE_COLOUR:
      return {5, 4};
    case platform::ElementKind::INTERIOR_STYLE:
      return {5, 22};
    case platform::ElementKind::FILL_COLOUR:
      return {5, 23};
    case platform::ElementKind::EDGE_WIDTH:
      return {5, 28};
    case platform::ElementKind::ESCAPE:
      return {6, 1};
  }
  return {0, 0};
}

void check_accepted(std::span<const std::uint8_t> block) {
  const platform::DecodedElement decoded = platform::decode_element(block);
  if (decoded.status != GraphicsStatus::OK) finding("the driver drew an element it refuses");
  const harness::ElementWords words =
      harness::decode_element(std::vector<std::uint8_t>(block.begin(), block.end()));
  const auto [element_class, id] = element_code(decoded.element.kind);
  const std::vector<int> parameters(decoded.element.parameters.begin(),
                                    decoded.element.parameters.begin() + decoded.element.count);
  if (words.element_class != element_class || words.id != id || words.parameters != parameters) {
    finding("accepted element " + std::to_string(element_class) + "/" + std::to_string(id) +
            " differs from its block");
  }
}

}  // namespace

// The first byte chooses the dot mode; then each call is a byte for the
// function (initialise, clear, execute, or the byte itself as a code) and,
// for execute, a length byte and that many bytes of block.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  platform::GraphicsDriver driver;
  driver.set_dot_mode(data[0] % 5 + 1);
  std::size_t at = 1;
  while (at < size) {
    const std::uint8_t f = data[at++];
    constexpr int CODES[] = {graphics_protocol::INITIALISE, graphics_protocol::CLEAR,
                             graphics_protocol::EXECUTE};
    const int code = f % 4 < 3 ? CODES[f % 4] : f;
    std::span<const std::uint8_t> block;
    if (code == graphics_protocol::EXECUTE && at < size) {
      const std::size_t wanted = data[at++];
      const std::size_t length = std::min(wanted, size - at);
      block = std::span(data + at, length);
      at += length;
    }
    const std::uint64_t before = driver.plane().generation();
    const int status = driver.call(code, block);
    if (status < 0 || status > static_cast<int>(GraphicsStatus::BAD_PARAMETER)) {
      finding("status " + std::to_string(status));
    }
    if (status != 0 && driver.plane().generation() != before) {
      finding("a refused call changed the plane");
    }
    if (status == 0 && code == graphics_protocol::EXECUTE) check_accepted(block);
  }
  return 0;
}

#include "platform/terminal/displays/plane_display.h"

namespace platform {
namespace {

// The plane as braille characters in the blank cells; no pictures.
class BrailleDisplay : public PlaneDisplay {
 public:
  bool braille_in_row(int /*row*/, int /*rows*/) const override { return true; }
};

}  // namespace

std::unique_ptr<PlaneDisplay> braille_display() {
  return std::make_unique<BrailleDisplay>();
}

}  // namespace platform

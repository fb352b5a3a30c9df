#include "platform/terminal/displays/plane_display.h"

namespace platform {
namespace {

// The plane as braille characters in the blank cells; no pictures.
class BrailleDisplay : public PlaneDisplay {
 public:
  explicit BrailleDisplay(const BrailleCells& braille) : braille_(braille) {}

  BrailleCell braille(int row, int column) const override { return braille_.at(row, column); }

 private:
  const BrailleCells& braille_;
};

}  // namespace

std::unique_ptr<PlaneDisplay> braille_display(const BrailleCells& braille) {
  return std::make_unique<BrailleDisplay>(braille);
}

}  // namespace platform

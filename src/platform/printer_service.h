// The stand-in for the printer service (software interrupts 0x95 and 0xAF)
// and the standard printer device: each hard copy becomes a page file.
#pragma once

#include <cstdint>
#include <span>

#include "platform/graphics_plane.h"
#include "platform/screen_model.h"

namespace platform {

class PrinterService {
 public:
  // The screen that hard copies are made of.
  PrinterService(const ScreenModel& screen, const GraphicsPlane& plane)
      : screen_(screen), plane_(plane) {}

  void set_dot_mode(int dot_mode);
  int query(int function_code);
  void interrupt(int function, int value1, int value2, std::span<const std::uint8_t> block);
  void put(std::uint8_t byte);

 private:
  const ScreenModel& screen_;
  const GraphicsPlane& plane_;
  int dot_mode_ = 2;
};

}  // namespace platform

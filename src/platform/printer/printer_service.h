// The stand-in for the printer service (software interrupts 0x95 and 0xAF)
// and the standard printer device: each hard copy becomes one page, a PNG
// file of the screen as it looked at the moment of the copy, or with a sink
// a page of the run that the sink takes when the run ends.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

#include "platform/graphics/graphics_plane.h"
#include "platform/image/glyph_font.h"
#include "platform/image/screen_image.h"
#include "platform/printer/page_file.h"
#include "platform/printer/print_run.h"
#include "platform/screen_model.h"

namespace platform {

class PrinterService {
 public:
  // Copies of this screen go into pages in the directory (an empty path: the
  // current directory); ring_bell tells the user when a page cannot be written.
  PrinterService(const ScreenModel& screen, const GraphicsPlane& plane,
                 std::filesystem::path directory, std::function<void()> ring_bell,
                 std::string font_path = DEFAULT_FONT_PATH);

  void set_dot_mode(int dot_mode);
  int query(int function_code);
  void interrupt(int function, int value1, int value2, std::span<const std::uint8_t> block);
  void put(std::uint8_t byte);

  // From now on pages go to the sink, a run at a time, instead of files.
  void send_runs_to(PageSink* sink);
  // The copies since the last end make one run: the sink takes it.
  void end_run();

  // One page file in the directory; false when it cannot be written. Safe to
  // call from another thread.
  bool write_page(const RgbImage& page);
  // The session's pages: where they went, and why any did not.
  const PageDirectory& pages() const { return pages_; }

 private:
  void print_page(std::optional<DotRect> region);

  const ScreenModel& screen_;
  const GraphicsPlane& plane_;
  PageDirectory pages_;
  std::function<void()> ring_bell_;
  ScreenImager imager_;
  int dot_mode_ = 2;
  // A request of function 1 waits for function 2 to carry it out.
  bool request_pending_ = false;
  std::optional<DotRect> pending_region_;
  PageSink* sink_ = nullptr;
  PrintRun run_;
  std::optional<ChartMonth> first_month_;
  std::optional<ChartMonth> last_month_;
};

}  // namespace platform

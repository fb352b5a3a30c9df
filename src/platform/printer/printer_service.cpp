#include "platform/printer/printer_service.h"

#include <algorithm>
#include <type_traits>
#include <utility>

#include "platform/printer_protocol.h"

namespace platform {
namespace {

namespace protocol = printer_protocol;

constexpr int QUERY_UNKNOWN = 1;

// The request codes the program sends, with or without their region bit: for
// a printer that answered the mode query and for one that did not. Both give
// the same page here.
bool known_code(std::uint8_t code) {
  const int base = code | protocol::REGION_BIT;
  return base == protocol::CODE_WITH_MODE || base == protocol::CODE_WITHOUT_MODE;
}

int signed_word(std::span<const std::uint8_t> block, std::size_t offset) {
  return static_cast<std::int16_t>(block[offset] | block[offset + 1] << 8);
}

// How often a page repeats each row of dots to keep the screen's proportions:
// the 8-dot mode's cells are as high as wide, its dots were twice as high as
// wide on the screen.
int row_repeat(int dot_mode) {
  const DotGeometry cell = dot_geometry(dot_mode);
  return std::max(1, 2 * cell.cell_width / cell.cell_height);
}

template <typename Image>
Image stretched(Image image, int repeat) {
  if (repeat == 1) return image;
  Image page = Image::blank(image.width, image.height * repeat);
  if constexpr (std::is_same_v<Image, IndexedImage>) page.palette = image.palette;
  for (int y = 0; y < page.height; ++y) {
    for (int x = 0; x < page.width; ++x) page.set(x, y, image.at(x, y / repeat));
  }
  return page;
}

}  // namespace

PrinterService::PrinterService(const ScreenModel& screen, const GraphicsPlane& plane,
                               std::filesystem::path directory, std::function<void()> ring_bell,
                               std::string font_path)
    : screen_(screen),
      plane_(plane),
      pages_(std::move(directory)),
      ring_bell_(std::move(ring_bell)),
      imager_(std::move(font_path)) {}

void PrinterService::set_dot_mode(int dot_mode) {
  dot_mode_ = dot_mode;
}

// The mode query is answered; any other query finds nothing there.
int PrinterService::query(int function_code) {
  return function_code == protocol::QUERY_MODE ? 0 : QUERY_UNKNOWN;
}

// Function 1 takes the request block, function 2 prints the page it asks for.
// A malformed request prints nothing.
void PrinterService::interrupt(int function, int, int, std::span<const std::uint8_t> block) {
  if (function == protocol::REQUEST) {
    request_pending_ = block.size() == protocol::REQUEST_BYTES &&
                       block[protocol::CONSTANT_AT] == protocol::CONSTANT &&
                       known_code(block[protocol::CODE_AT]);
    pending_region_.reset();
    if (request_pending_ && (block[protocol::CODE_AT] & protocol::REGION_BIT) != 0) {
      pending_region_ =
          DotRect{signed_word(block, protocol::LEFT_AT), signed_word(block, protocol::TOP_AT),
                  signed_word(block, protocol::RIGHT_AT), signed_word(block, protocol::BOTTOM_AT)};
    }
  } else if (function == protocol::FINISH && request_pending_) {
    request_pending_ = false;
    print_page(pending_region_);
  }
}

// Every page is written whole by its copy, so the byte that ends it has
// nothing left to do; the program sends the printer no other byte.
void PrinterService::put(std::uint8_t) {}

// The screen now, cropped to the region, as a page on paper; the bell when it
// cannot be made or written. A page kept for a run is made of palette
// indices, a third of the bytes of the RGB dots a page file is written from.
void PrinterService::print_page(std::optional<DotRect> region) {
  if (sink_ == nullptr) {
    ImageResult image = imager_.compose(screen_, plane_, ImageStyle::PAPER, region);
    if (!image.ok()) pages_.not_written(image.error->message);
    if (!image.ok() || !write_page(stretched(std::move(image.image), row_repeat(dot_mode_)))) {
      if (ring_bell_) ring_bell_();
    }
    return;
  }
  if (run_.pages.empty()) sink_->run_begins();
  IndexedResult image = imager_.compose_indexed(screen_, plane_, ImageStyle::PAPER, region);
  if (!image.ok()) {
    pages_.not_written(image.error->message);
    if (ring_bell_) ring_bell_();
    return;
  }
  if (run_.pages.empty()) first_month_ = charted_month(screen_);
  last_month_ = charted_month(screen_);
  run_.pages.push_back(keep_page(stretched(std::move(image.image), row_repeat(dot_mode_))));
}

void PrinterService::send_runs_to(PageSink* sink) {
  sink_ = sink;
}

void PrinterService::end_run() {
  if (sink_ == nullptr || run_.pages.empty()) return;
  run_.title = run_title(first_month_, last_month_);
  sink_->take(std::exchange(run_, {}));
}

bool PrinterService::write_page(const RgbImage& page) {
  return pages_.write(page);
}

}  // namespace platform

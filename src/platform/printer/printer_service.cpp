#include "platform/printer/printer_service.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "platform/image/png_file.h"

namespace platform {
namespace {

constexpr int QUERY_MODE = 0xF0;
constexpr int QUERY_UNKNOWN = 1;
constexpr int FUNCTION_REQUEST = 1;
constexpr int FUNCTION_FINISH = 2;
constexpr std::size_t REQUEST_BYTES = 10;
constexpr std::uint8_t REGION_BIT = 0x80;
// Page numbers go on past the six digits of a name up to eighteen.
using PageNumber = std::uint64_t;
constexpr PageNumber HIGHEST_PAGE = 999'999'999'999'999'999;
constexpr int HIDDEN_FILE_ATTEMPTS = 1'000'000;

// The request codes the program sends, without their region bit: 34 for a
// printer that answered the mode query, 35 for one that did not. Both give the
// same page here.
bool known_code(std::uint8_t code) {
  const int base = code & ~REGION_BIT;
  return base == 34 || base == 35;
}

int signed_word(std::span<const std::uint8_t> block, std::size_t offset) {
  return static_cast<std::int16_t>(block[offset] | block[offset + 1] << 8);
}

std::string page_name(PageNumber number) {
  std::string digits = std::to_string(number);
  if (digits.size() < static_cast<std::size_t>(PAGE_DIGITS)) {
    digits.insert(0, static_cast<std::size_t>(PAGE_DIGITS) - digits.size(), '0');
  }
  return PAGE_PREFIX + digits + PAGE_SUFFIX;
}

// The number of a page file name, or 0 for any other name.
PageNumber page_number(std::string_view name) {
  const std::string_view prefix = PAGE_PREFIX;
  const std::string_view suffix = PAGE_SUFFIX;
  if (name.size() < prefix.size() + PAGE_DIGITS + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix)) {
    return 0;
  }
  const std::string_view digits =
      name.substr(prefix.size(), name.size() - prefix.size() - suffix.size());
  PageNumber number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  const bool whole = error == std::errc{} && end == digits.data() + digits.size();
  return whole && number <= HIGHEST_PAGE && page_name(number) == name ? number : 0;
}

// The number after the highest page already in the directory, so that a new
// page sorts after every page printed before it; after the highest number of
// all, the lowest free one.
PageNumber next_page_number(const std::filesystem::path& directory) {
  PageNumber highest = 0;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    highest = std::max(highest, page_number(it->path().filename().string()));
  }
  return highest < HIGHEST_PAGE ? highest + 1 : 1;
}

// A file of the directory open for writing.
struct OpenFile {
  std::filesystem::path path;
  int fd;
};

// A new empty file in the directory that no page name can take, for a page
// while it is written. The page goes in through this descriptor: a name in a
// directory that others may write to could meanwhile point anywhere.
std::optional<OpenFile> create_hidden_file(const std::filesystem::path& directory) {
  for (int attempt = 0; attempt < HIDDEN_FILE_ATTEMPTS; ++attempt) {
    std::filesystem::path path = directory / (".tov-print-" + std::to_string(::getpid()) + "-" +
                                              std::to_string(attempt) + ".tmp");
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return OpenFile{std::move(path), fd};
    if (errno != EEXIST) return std::nullopt;
  }
  return std::nullopt;
}

// Moves the written hidden file to the page name, never replacing a file: by a
// hard link; where the filesystem has none (FAT, exFAT), by a rename that does
// not replace; where that is missing too (such filesystems through FUSE), by a
// rename onto an empty file just created for it. 0, or the error number.
int move_to_page_name(const std::filesystem::path& hidden, const std::filesystem::path& page) {
  if (::link(hidden.c_str(), page.c_str()) == 0) {
    ::unlink(hidden.c_str());
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  if (::renameat2(AT_FDCWD, hidden.c_str(), AT_FDCWD, page.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  const int fd = ::open(page.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  if (::rename(hidden.c_str(), page.c_str()) == 0) return 0;
  const int error = errno;
  ::unlink(page.c_str());
  return error;
}

// How often a page repeats each row of dots to keep the screen's proportions:
// the 8-dot mode's cells are as high as wide, its dots were twice as high as
// wide on the screen.
int row_repeat(int dot_mode) {
  const DotGeometry cell = dot_geometry(dot_mode);
  return std::max(1, 2 * cell.cell_width / cell.cell_height);
}

RgbImage stretched(const RgbImage& image, int repeat) {
  if (repeat == 1) return image;
  RgbImage page = RgbImage::blank(image.width, image.height * repeat);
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
      directory_(std::move(directory)),
      ring_bell_(std::move(ring_bell)),
      imager_(std::move(font_path)) {}

void PrinterService::set_dot_mode(int dot_mode) {
  dot_mode_ = dot_mode;
}

// The mode query is answered; any other query finds nothing there.
int PrinterService::query(int function_code) {
  return function_code == QUERY_MODE ? 0 : QUERY_UNKNOWN;
}

// Function 1 takes the request block, function 2 prints the page it asks for.
// A malformed request prints nothing.
void PrinterService::interrupt(int function, int, int, std::span<const std::uint8_t> block) {
  if (function == FUNCTION_REQUEST) {
    request_pending_ = block.size() == REQUEST_BYTES && block[1] == 1 && known_code(block[0]);
    pending_region_.reset();
    if (request_pending_ && (block[0] & REGION_BIT) != 0) {
      pending_region_ = DotRect{signed_word(block, 2), signed_word(block, 4), signed_word(block, 6),
                                signed_word(block, 8)};
    }
  } else if (function == FUNCTION_FINISH && request_pending_) {
    request_pending_ = false;
    print_page(pending_region_);
  }
}

// Every page is written whole by its copy, so the CR that ends it has nothing
// left to do; the program sends the printer no other byte.
void PrinterService::put(std::uint8_t) {}

// The screen now, cropped to the region, as a page on paper; the bell when it
// cannot be made or written.
void PrinterService::print_page(std::optional<DotRect> region) {
  const ImageResult image = imager_.compose(screen_, plane_, ImageStyle::PAPER, region);
  if (!image.ok()) {
    if (ring_bell_) ring_bell_();
    return;
  }
  RgbImage page = stretched(image.image, row_repeat(dot_mode_));
  if (sink_ != nullptr) {
    if (run_.pages.empty()) first_month_ = charted_month(screen_);
    last_month_ = charted_month(screen_);
    run_.pages.push_back(std::move(page));
  } else if (!write_page(page) && ring_bell_) {
    ring_bell_();
  }
}

void PrinterService::send_runs_to(PageSink* sink) {
  sink_ = sink;
}

void PrinterService::end_run() {
  if (sink_ == nullptr || run_.pages.empty()) return;
  run_.title = run_title(first_month_, last_month_);
  sink_->take(std::exchange(run_, {}));
}

// Writes the page to a hidden file of its own, then gives it the next free
// page name, never one that exists. A page name thus only ever holds a whole
// page, even when the program is killed while writing it.
bool PrinterService::write_page(const RgbImage& page) const {
  const std::optional<OpenFile> hidden = create_hidden_file(directory_);
  if (!hidden) return false;
  const bool written = !write_png(page, hidden->fd, hidden->path.string());
  ::close(hidden->fd);
  if (written) {
    for (PageNumber number = next_page_number(directory_); number <= HIGHEST_PAGE; ++number) {
      const int error = move_to_page_name(hidden->path, directory_ / page_name(number));
      if (error == 0) return true;
      if (error != EEXIST) break;
    }
  }
  ::unlink(hidden->path.c_str());
  return false;
}

}  // namespace platform

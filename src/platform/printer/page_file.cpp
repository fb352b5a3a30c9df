#include "platform/printer/page_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

#include "platform/image/png_file.h"
#include "platform/printer/outside_signals.h"

namespace platform {
namespace {

// Page numbers go on past the six digits of a name up to eighteen.
using PageNumber = std::uint64_t;
constexpr PageNumber HIGHEST_PAGE = 999'999'999'999'999'999;
constexpr int HIDDEN_FILE_ATTEMPTS = 1'000'000;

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

// Gives the next free page name to the written file, `name(page)` telling
// how each attempt went.
template <typename Name>
bool give_page_name(const std::filesystem::path& directory, Name name) {
  for (PageNumber number = next_page_number(directory); number <= HIGHEST_PAGE; ++number) {
    const Naming naming = name(directory / page_name(number));
    if (naming != Naming::TAKEN) return naming == Naming::NAMED;
  }
  return false;
}

// The hidden names of the pages being written, for the end by a signal to
// remove. A slot is claimed (BUSY), given its name, then READY.
enum SlotState : int { FREE, BUSY, READY };
constexpr std::size_t HIDDEN_PATH_BYTES = 4096;
struct HiddenSlot {
  std::atomic<int> state{FREE};
  std::array<char, HIDDEN_PATH_BYTES> path{};
};
std::array<HiddenSlot, 4> hidden_slots;

// A hidden name kept for the end while it lives; nothing is kept where no
// slot is free or the path is too long.
class KeptHiddenName {
 public:
  explicit KeptHiddenName(const std::string& path) {
    if (path.size() >= HIDDEN_PATH_BYTES) return;
    for (HiddenSlot& s : hidden_slots) {
      int expected = FREE;
      if (!s.state.compare_exchange_strong(expected, BUSY)) continue;
      std::memcpy(s.path.data(), path.c_str(), path.size() + 1);
      s.state.store(READY);
      slot_ = &s;
      return;
    }
  }
  ~KeptHiddenName() {
    if (slot_ != nullptr) slot_->state.store(FREE);
  }
  KeptHiddenName(const KeptHiddenName&) = delete;
  KeptHiddenName& operator=(const KeptHiddenName&) = delete;

 private:
  HiddenSlot* slot_ = nullptr;
};

bool same_file(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Whether the name holds the regular file open at `fd`, not followed if it
// is a symlink.
bool holds(const std::filesystem::path& name, int fd) {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(fd, &open_file) == 0 && ::lstat(name.c_str(), &named) == 0 &&
         S_ISREG(named.st_mode) && same_file(open_file, named);
}

// Moves what stands at `hidden` to `page`, never replacing a file: by a hard
// link; where the file system has none (FAT, exFAT), by a rename that does
// not replace; where that is missing too (such file systems through FUSE), by
// a rename onto an empty file just created for it. 0, or the error number.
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
  // An end by a signal between the two would leave the empty file.
  const OutsideSignalsHeld held;
  const int fd = ::open(page.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  if (::rename(hidden.c_str(), page.c_str()) == 0) return 0;
  const int error = errno;
  ::unlink(page.c_str());
  return error;
}

// A file descriptor closed at the end of the scope.
class OpenFile {
 public:
  explicit OpenFile(int fd) : fd_(fd) {}
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  int fd() const { return fd_; }

 private:
  int fd_;
};

bool write_into(const RgbImage& page, int fd, const std::filesystem::path& directory) {
  return !write_png(page, fd, directory.string());
}

// The page written into an unnamed file of the directory, which gets its
// page name by a link of its descriptor: no name ever stands for it before it
// is whole. Nothing when the file system or the system allows no such file.
std::optional<bool> write_unnamed(const std::filesystem::path& directory, const RgbImage& page) {
  const OpenFile file(::open(directory.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (file.fd() < 0) return std::nullopt;
  if (!write_into(page, file.fd(), directory)) return false;
  char by_descriptor[32];
  std::snprintf(by_descriptor, sizeof by_descriptor, "/proc/self/fd/%d", file.fd());
  bool linkable = true;
  const bool named = give_page_name(directory, [&](const std::filesystem::path& name) {
    // Without /proc, a link of the descriptor itself, where the system
    // lets this user make one.
    if (::linkat(AT_FDCWD, by_descriptor, AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && ::linkat(file.fd(), "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0)) {
      return Naming::NAMED;
    }
    if (errno == EEXIST) return Naming::TAKEN;
    linkable = false;
    return Naming::FAILED;
  });
  if (!named && !linkable) return std::nullopt;
  return named;
}

// The page written into a new hidden file of the directory that no page name
// can take, through the descriptor its exclusive create gave, then named.
bool write_hidden(const std::filesystem::path& directory, const RgbImage& page) {
  for (int attempt = 0; attempt < HIDDEN_FILE_ATTEMPTS; ++attempt) {
    const std::filesystem::path hidden = directory / (".tov-print-" + std::to_string(::getpid()) +
                                                      "-" + std::to_string(attempt) + ".tmp");
    const KeptHiddenName kept(hidden.string());
    const OpenFile file(::open(hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.fd() < 0 && errno == EEXIST) continue;
    if (file.fd() < 0) return false;
    const bool named = write_into(page, file.fd(), directory) &&
                       give_page_name(directory, [&](const std::filesystem::path& name) {
                         return name_hidden_page(file.fd(), hidden, name);
                       });
    if (!named && holds(hidden, file.fd())) ::unlink(hidden.c_str());
    return named;
  }
  return false;
}

}  // namespace

Naming name_hidden_page(int fd, const std::filesystem::path& hidden,
                        const std::filesystem::path& page) {
  if (!holds(hidden, fd)) return Naming::FAILED;
  const int error = move_to_page_name(hidden, page);
  if (error == EEXIST) return Naming::TAKEN;
  if (error != 0) return Naming::FAILED;
  if (holds(page, fd)) return Naming::NAMED;
  // Another file was renamed onto the hidden name after it was checked: the
  // page name made for it goes again.
  ::unlink(page.c_str());
  return Naming::FAILED;
}

bool write_page_file(const std::filesystem::path& directory, const RgbImage& page) {
  if (const std::optional<bool> written = write_unnamed(directory, page)) return *written;
  return write_hidden(directory, page);
}

void remove_hidden_pages() {
  for (HiddenSlot& s : hidden_slots) {
    if (s.state.load() == READY) ::unlink(s.path.data());
  }
}

}  // namespace platform

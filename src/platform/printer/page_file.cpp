#include "platform/printer/page_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

#include "platform/image/png_file.h"
#include "platform/printer/outside_signals.h"
#include "platform/printer/print_run.h"
#include "platform/printer/queue_name.h"

namespace platform {
namespace {

// Page numbers go on past the six digits of a name up to eighteen.
using PageNumber = std::uint64_t;
constexpr PageNumber HIGHEST_PAGE = 999'999'999'999'999'999;
constexpr int HIDDEN_FILE_ATTEMPTS = 1'000'000;
// The summary names the first few different reasons a page was not written.
constexpr std::size_t MAX_REASONS = 4;

std::string error_text(int error) {
  return std::generic_category().message(error);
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
PageNumber next_page_number(int directory) {
  PageNumber highest = 0;
  const int fd = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (DIR* entries = fd < 0 ? nullptr : ::fdopendir(fd)) {
    while (const dirent* e = ::readdir(entries))
      highest = std::max(highest, page_number(e->d_name));
    ::closedir(entries);
  } else if (fd >= 0) {
    ::close(fd);
  }
  return highest < HIGHEST_PAGE ? highest + 1 : 1;
}

// What became of a page: the name it was given, or why it has none.
struct Outcome {
  std::string name;
  std::string reason;
};

// Gives the next free page name to the written file, `name(page)` telling
// how each attempt went and setting `error` when one fails.
template <typename Name>
Outcome give_page_name(int directory, int& error, Name name) {
  error = 0;
  for (PageNumber number = next_page_number(directory); number <= HIGHEST_PAGE; ++number) {
    const std::string page = page_name(number);
    const Naming naming = name(page);
    if (naming == Naming::NAMED) return {page, {}};
    if (naming == Naming::FAILED) break;
  }
  return {{},
          error != 0 ? "the page cannot be named: " + error_text(error)
                     : "no page name is free or holds the page"};
}

// The hidden names of the pages being written, for the end by a signal to
// remove. A slot is claimed (BUSY), given its name, then READY.
enum SlotState : int { FREE, BUSY, READY };
constexpr std::size_t HIDDEN_NAME_BYTES = 64;
struct HiddenSlot {
  std::atomic<int> state{FREE};
  int directory = -1;
  std::array<char, HIDDEN_NAME_BYTES> name{};
};
std::array<HiddenSlot, 4> hidden_slots;

// A hidden name kept for the end while it lives; nothing is kept where no
// slot is free.
class KeptHiddenName {
 public:
  KeptHiddenName(int directory, const std::string& name) {
    if (name.size() >= HIDDEN_NAME_BYTES) return;
    for (HiddenSlot& s : hidden_slots) {
      int expected = FREE;
      if (!s.state.compare_exchange_strong(expected, BUSY)) continue;
      s.directory = directory;
      std::memcpy(s.name.data(), name.c_str(), name.size() + 1);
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
bool holds(int directory, const std::string& name, int fd) {
  struct stat open_file {};
  struct stat named {};
  return ::fstat(fd, &open_file) == 0 &&
         ::fstatat(directory, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
         S_ISREG(named.st_mode) && same_file(open_file, named);
}

// Moves what stands at `hidden` to `page`, never replacing a file: by a hard
// link; where the file system has none (FAT, exFAT), by a rename that does
// not replace; where that is missing too (such file systems through FUSE), by
// a rename onto an empty file just created for it. 0, or the error number.
int move_to_page_name(int directory, const std::string& hidden, const std::string& page) {
  if (::linkat(directory, hidden.c_str(), directory, page.c_str(), 0) == 0) {
    ::unlinkat(directory, hidden.c_str(), 0);
    return 0;
  }
  if (errno == EEXIST) return EEXIST;
  if (::renameat2(directory, hidden.c_str(), directory, page.c_str(), RENAME_NOREPLACE) == 0) {
    return 0;
  }
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // An end by a signal between the two would leave the empty file.
  const OutsideSignalsHeld held;
  const int fd = ::openat(directory, page.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return errno;
  ::close(fd);
  if (::renameat(directory, hidden.c_str(), directory, page.c_str()) == 0) return 0;
  const int error = errno;
  ::unlinkat(directory, page.c_str(), 0);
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

// Why no file can be made in the directory.
std::string cannot_make(int directory, int error) {
  struct stat s {};
  if (error == ENOENT && ::fstat(directory, &s) == 0 && s.st_nlink == 0) {
    return "the directory has been removed";
  }
  return "no file can be made in the directory: " + error_text(error);
}

std::optional<std::string> write_into(const RgbImage& page, int fd) {
  if (std::optional<ImageError> error = write_png(page, fd, "the page")) return error->message;
  return std::nullopt;
}

// The page written into an unnamed file of the directory, which gets its
// page name by a link of its descriptor: no name ever stands for it before it
// is whole. Nothing when the file system or the system allows no such file.
std::optional<Outcome> write_unnamed(int directory, const RgbImage& page) {
  const OpenFile file(::openat(directory, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
  if (file.fd() < 0) return std::nullopt;
  if (std::optional<std::string> failed = write_into(page, file.fd())) return Outcome{{}, *failed};
  char by_descriptor[32];
  std::snprintf(by_descriptor, sizeof by_descriptor, "/proc/self/fd/%d", file.fd());
  bool linkable = true;
  int error = 0;
  Outcome named = give_page_name(directory, error, [&](const std::string& name) {
    // Without /proc, a link of the descriptor itself, where the system
    // lets this user make one.
    if (::linkat(AT_FDCWD, by_descriptor, directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0 ||
        (errno == ENOENT && ::linkat(file.fd(), "", directory, name.c_str(), AT_EMPTY_PATH) == 0)) {
      return Naming::NAMED;
    }
    if (errno == EEXIST) return Naming::TAKEN;
    error = errno;
    linkable = false;
    return Naming::FAILED;
  });
  if (named.name.empty() && !linkable) return std::nullopt;
  return named;
}

// The page written into a new hidden file of the directory that no page name
// can take, through the descriptor its exclusive create gave, then named.
Outcome write_hidden(int directory, const RgbImage& page) {
  for (int attempt = 0; attempt < HIDDEN_FILE_ATTEMPTS; ++attempt) {
    const std::string hidden =
        ".tov-print-" + std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
    const KeptHiddenName kept(directory, hidden);
    const OpenFile file(
        ::openat(directory, hidden.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (file.fd() < 0 && errno == EEXIST) continue;
    if (file.fd() < 0) return {{}, cannot_make(directory, errno)};
    Outcome named;
    if (std::optional<std::string> failed = write_into(page, file.fd())) {
      named.reason = *failed;
    } else {
      int error = 0;
      named = give_page_name(directory, error, [&](const std::string& name) {
        const Naming naming = name_hidden_page(directory, file.fd(), hidden, name);
        if (naming == Naming::FAILED) error = errno;
        return naming;
      });
    }
    if (named.name.empty() && holds(directory, hidden, file.fd())) {
      ::unlinkat(directory, hidden.c_str(), 0);
    }
    return named;
  }
  return {{}, "no hidden name is free in the directory"};
}

// The summary's words for a number of pages.
std::string pages(std::size_t n) {
  return std::to_string(n) + (n == 1 ? " page" : " pages");
}

}  // namespace

Naming name_hidden_page(int directory, int fd, const std::string& hidden, const std::string& page) {
  if (!holds(directory, hidden, fd)) return Naming::FAILED;
  const int error = move_to_page_name(directory, hidden, page);
  if (error == EEXIST) return Naming::TAKEN;
  if (error != 0) {
    errno = error;
    return Naming::FAILED;
  }
  if (holds(directory, page, fd)) return Naming::NAMED;
  // Another file was renamed onto the hidden name after it was checked: the
  // page name made for it goes again.
  ::unlinkat(directory, page.c_str(), 0);
  errno = EEXIST;
  return Naming::FAILED;
}

PageDirectory::PageDirectory(std::filesystem::path path) : path_(std::move(path)) {}

PageDirectory::~PageDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

// Opens the directory once, and names it as the user would: the path given,
// or the current directory's.
bool PageDirectory::open_directory() {
  if (fd_ >= 0) return true;
  const std::filesystem::path path = path_.empty() ? "." : path_;
  // O_PATH: a directory that may not be listed may still take files.
  fd_ = ::open(path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  const int error = errno;
  if (path_.empty()) {
    std::error_code unknown;
    const std::filesystem::path current = std::filesystem::current_path(unknown);
    shown_ = unknown ? "the current directory" : current.string();
  } else {
    shown_ = path_.string();
  }
  if (fd_ < 0) record({}, "the directory cannot be opened: " + error_text(error));
  return fd_ >= 0;
}

bool PageDirectory::write(const RgbImage& page) {
  const std::lock_guard lock(mutex_);
  if (!open_directory()) return false;
  std::optional<Outcome> outcome = write_unnamed(fd_, page);
  if (!outcome) outcome = write_hidden(fd_, page);
  record(outcome->name, outcome->reason);
  return !outcome->name.empty();
}

void PageDirectory::not_written(const std::string& reason) {
  // Called on the program's thread while a queue's rescuer may write pages:
  // an end by a signal must not find the lock held on this thread.
  const OutsideSignalsHeld held;
  const std::lock_guard lock(mutex_);
  record({}, reason);
}

// Counts the page, then publishes the summary it makes for tell_now.
void PageDirectory::record(const std::string& written, const std::string& reason) {
  if (!written.empty()) {
    if (written_++ == 0) first_ = written;
    last_ = written;
  } else {
    ++unwritten_;
    if (reasons_.size() < MAX_REASONS &&
        std::find(reasons_.begin(), reasons_.end(), reason) == reasons_.end()) {
      reasons_.push_back(reason);
    }
  }
  std::string line = summary_locked();
  line.resize(std::min(line.size(), LINE_BYTES - 1));
  line.push_back('\n');
  const std::size_t next = 1 - published_.load();
  const std::size_t length = line.size();
  for (std::size_t i = 0; i < length; ++i) lines_[next][i].store(line[i]);
  lengths_[next].store(length);
  published_.store(next);
}

std::string PageDirectory::summary() const {
  const std::lock_guard lock(mutex_);
  return summary_locked();
}

std::string PageDirectory::summary_locked() const {
  if (written_ == 0 && unwritten_ == 0) return {};
  std::string line = std::string(PROGRAM_NAME) + ": ";
  if (written_ > 0) {
    line += pages(written_) + " written in " + shown_ + ": " + first_;
    if (written_ > 1) line += " to " + last_;
    if (unwritten_ > 0) line += "; " + pages(unwritten_) + " not written: ";
  } else if (shown_.empty()) {
    line += pages(unwritten_) + " not printed: ";
  } else {
    line += pages(unwritten_) + " not written in " + shown_ + ": ";
  }
  for (std::size_t i = 0; i < reasons_.size(); ++i) line += (i > 0 ? "; " : "") + reasons_[i];
  return escaped(line);
}

void PageDirectory::tell_now(int fd) const {
  const std::size_t shown = published_.load();
  char line[LINE_BYTES];
  const std::size_t length = lengths_[shown].load();
  for (std::size_t i = 0; i < length; ++i) line[i] = lines_[shown][i].load();
  for (std::size_t done = 0; done < length;) {
    const ssize_t n = ::write(fd, line + done, length - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

void remove_hidden_pages() {
  for (HiddenSlot& s : hidden_slots) {
    if (s.state.load() == READY) ::unlinkat(s.directory, s.name.data(), 0);
  }
}

}  // namespace platform

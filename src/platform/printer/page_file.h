// Page files: each page a PNG file of the session's page directory under the
// next free page name, given to the file only once it is whole, and only ever
// to the file the program wrote, whatever others do meanwhile in a directory
// they share. The directory is opened once and every page goes into it by
// its descriptor, whatever its path names later.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "platform/image/rgb_image.h"

namespace platform {

// Page files are named PAGE_PREFIX, a number of PAGE_DIGITS digits (more
// past 999999) and PAGE_SUFFIX, so that their names sort in the order printed
// (under a natural sort such as ls -v once the numbers have more digits).
inline constexpr const char* PAGE_PREFIX = "tov-print-";
inline constexpr const char* PAGE_SUFFIX = ".png";
inline constexpr int PAGE_DIGITS = 6;

// The pages of a session: the files written into one directory, and the
// pages that could not be, with the reason.
class PageDirectory {
 public:
  // An empty path is the current directory.
  explicit PageDirectory(std::filesystem::path path);
  ~PageDirectory();
  PageDirectory(const PageDirectory&) = delete;
  PageDirectory& operator=(const PageDirectory&) = delete;

  // Writes the page as the next free page file; false when it cannot be
  // written. The directory is opened at the first page, or again at the next
  // while it cannot be. Safe to call from several threads.
  bool write(const RgbImage& page);
  // A page that could not be made at all.
  void not_written(const std::string& reason);

  // The line for the end of the session: where its pages went, and why any
  // could not be written; empty when no page was printed.
  std::string summary() const;
  // Writes the summary as it stood after the last page, with a newline, to
  // `fd`, for an end by a signal. Async-signal-safe.
  void tell_now(int fd) const;

 private:
  void record(const std::string& written, const std::string& reason);
  std::string summary_locked() const;
  bool open_directory();

  const std::filesystem::path path_;
  mutable std::mutex mutex_;
  int fd_ = -1;
  std::string shown_;  // the directory as the summary names it
  std::size_t written_ = 0;
  std::string first_;
  std::string last_;
  std::size_t unwritten_ = 0;
  std::vector<std::string> reasons_;
  // The summary published for tell_now: the one of the two the index names.
  static constexpr std::size_t LINE_BYTES = 2048;
  std::array<std::array<std::atomic<char>, LINE_BYTES>, 2> lines_{};
  std::array<std::atomic<std::size_t>, 2> lengths_{};
  std::atomic<std::size_t> published_{0};
};

// Where the file system has no unnamed files (FAT), a page is written under
// a hidden name first. Gives the file open at `fd`, written under `hidden` in
// the directory open at `directory`, the page name, never replacing a file,
// and only when the names hold that very file (another may have been renamed
// onto the hidden name meanwhile).
enum class Naming { NAMED, TAKEN, FAILED };
Naming name_hidden_page(int directory, int fd, const std::string& hidden, const std::string& page);

// Removes the hidden files of the pages being written, for an end by a
// signal. Async-signal-safe.
void remove_hidden_pages();

}  // namespace platform

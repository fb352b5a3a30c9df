// The pages a printer service writes: a scratch directory for them, the page
// files in print order, and their pixels read back.
#pragma once

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/image/rgb_image.h"

namespace harness {

// A new empty directory, removed with all it holds at the end of the scope.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// A FAT filesystem, as on a USB stick or an SD card, mounted on a new empty
// directory through FUSE by a fusefat of its own, and unmounted with all it
// holds at the end of the scope, once that fusefat has ended. The path is
// empty where it cannot be mounted (no FUSE, no fusefat or mkfs.fat, not the
// superuser, no mount in time), and not_mounted() says why. A fusefat that
// hangs is ended by a watchdog after `bound` (its requests fail at once), and
// hung() says so. fusefat is killed too when the thread that made the
// directory ends, so the thread must outlive it.
//
// A file removed or renamed onto while it is open is gone at once there: its
// descriptor fails from then on, where a kernel's FAT would keep the file.
class FatDirectory {
 public:
  explicit FatDirectory(std::chrono::seconds bound = std::chrono::seconds(60));
  ~FatDirectory();
  FatDirectory(const FatDirectory&) = delete;
  FatDirectory& operator=(const FatDirectory&) = delete;
  const std::filesystem::path& path() const { return mounted_; }
  const std::string& not_mounted() const { return not_mounted_; }
  // Empty unless the watchdog had to end fusefat.
  std::string hung() const;

 private:
  void end_daemon();

  ScratchDirectory scratch_;
  std::filesystem::path mounted_;
  std::string not_mounted_;
  int daemon_ = -1;      // the pid of fusefat
  int connection_ = -1;  // its number under /sys/fs/fuse/connections
  mutable std::mutex mutex_;
  std::condition_variable ending_;
  bool ended_ = false;
  std::string hung_;
  std::thread watchdog_;
};

// For the rest of the scope file access goes by the mode bits even for the
// superuser, who otherwise writes into any directory.
class WithoutOverride {
 public:
  WithoutOverride();
  ~WithoutOverride();
  WithoutOverride(const WithoutOverride&) = delete;
  WithoutOverride& operator=(const WithoutOverride&) = delete;

 private:
  bool dropped_ = false;
};

// The page files in the directory, in the order of their names.
std::vector<std::filesystem::path> page_files(const std::filesystem::path& directory);
// The pixels of a PNG file; an empty image when it cannot be read.
platform::RgbImage read_png(const std::filesystem::path& path);

}  // namespace harness

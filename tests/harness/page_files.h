// The pages a printer service writes: a scratch directory for them, the page
// files in print order, and their pixels read back.
#pragma once

#include <filesystem>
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
// directory through FUSE, and unmounted with all it holds at the end of the
// scope. The path is empty where it cannot be mounted (no FUSE, no fusefat
// or mkfs.fat, not the superuser).
class FatDirectory {
 public:
  FatDirectory();
  ~FatDirectory();
  FatDirectory(const FatDirectory&) = delete;
  FatDirectory& operator=(const FatDirectory&) = delete;
  const std::filesystem::path& path() const { return mounted_; }

 private:
  ScratchDirectory scratch_;
  std::filesystem::path mounted_;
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

/*
 * Prepares places for printed pages and reads the pages back. The FAT image and its mount point
 * both live inside a scratch directory, so the mount has to be gone before that directory is
 * removed. Lowering the effective user and group makes mode bits count for the superuser until the
 * scope ends. An unreadable page comes back as an empty image.
 */
#include "harness/page_files.h"

#include <png.h>
#include <sys/mount.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "harness/shell.h"
#include "platform/printer/printer_service.h"

namespace harness {
namespace {

// The user and group that own nothing.
constexpr uid_t NOBODY = 65534;
constexpr gid_t NOGROUP = 65534;
constexpr long FUSE_MAGIC = 0x65735546;

}  // namespace

ScratchDirectory::ScratchDirectory() {
  std::string name = (std::filesystem::temp_directory_path() / "tov-pages-XXXXXX").string();
  if (::mkdtemp(name.data()) != nullptr) path_ = name;
}

ScratchDirectory::~ScratchDirectory() {
  if (path_.empty()) return;
  std::error_code error;
  // Removal needs write and search permission on the directory, which may have been taken away
  // meanwhile. The error code keeps a failure from throwing out of the destructor.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all, error);
  std::filesystem::remove_all(path_, error);
}

FatDirectory::FatDirectory() {
  if (::geteuid() != 0 || scratch_.path().empty() || !harness::installed("fusefat") ||
      !harness::installed("mkfs.fat")) {
    return;
  }
  const std::filesystem::path image = scratch_.path() / "fat.img";
  const std::filesystem::path mount_point = scratch_.path() / "fat";
  std::filesystem::create_directory(mount_point);
  const std::string mount = "mkfs.fat -C " + quoted(image.string()) + " 4096 && fusefat -o rw+ " +
                            quoted(image.string()) + " " + quoted(mount_point.string());
  struct statfs mounted {};
  // A successful exit status is not enough: without a mount, statfs would describe the filesystem
  // that holds the scratch directory, and its type would differ.
  if (std::system((mount + " >/dev/null 2>&1").c_str()) == 0 &&
      ::statfs(mount_point.c_str(), &mounted) == 0 && mounted.f_type == FUSE_MAGIC) {
    mounted_ = mount_point;
  }
}

FatDirectory::~FatDirectory() {
  // This body runs before scratch_ is destroyed, so the removal there does not meet a live mount.
  // A busy mount is detached lazily instead.
  if (!mounted_.empty() && ::umount2(mounted_.c_str(), 0) != 0) {
    ::umount2(mounted_.c_str(), MNT_DETACH);
  }
}

WithoutOverride::WithoutOverride() {
  if (::geteuid() != 0) return;
  // The group goes first, because after seteuid the process no longer has the privilege to change
  // it. The destructor takes the reverse order for the same reason.
  if (::setegid(NOGROUP) != 0) return;
  dropped_ = ::seteuid(NOBODY) == 0;
  if (!dropped_ && ::setegid(0) != 0) std::abort();
}

WithoutOverride::~WithoutOverride() {
  if (dropped_ && (::seteuid(0) != 0 || ::setegid(0) != 0)) std::abort();
}

std::vector<std::filesystem::path> page_files(const std::filesystem::path& directory) {
  std::vector<std::filesystem::path> pages;
  std::error_code error;
  for (std::filesystem::directory_iterator it(directory, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().filename().string().starts_with(platform::PAGE_PREFIX)) {
      pages.push_back(it->path());
    }
  }
  std::sort(pages.begin(), pages.end());
  return pages;
}

platform::RgbImage read_png(const std::filesystem::path& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  platform::RgbImage image;
  if (png_image_begin_read_from_file(&png, path.c_str()) != 0) {
    png.format = PNG_FORMAT_RGB;
    image = platform::RgbImage::blank(static_cast<int>(png.width), static_cast<int>(png.height));
    if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) {
      image = platform::RgbImage{};
    }
  }
  png_image_free(&png);
  return image;
}

}  // namespace harness

/*
 * Checks write_png() by writing small images and decoding them again with libpng, so that the
 * writer is judged by an independent reader. One test goes through a path and the other through an
 * open descriptor. Both then force failures and expect a WRITE_FAILED error whose message carries
 * the name the caller gave.
 */
#include "platform/image/png_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <filesystem>

namespace platform {
namespace {

// The pixels of a PNG file as RGB, read back with libpng.
RgbImage read_png(const std::string& path) {
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  RgbImage image;
  // A file that cannot be decoded gives the empty 0 x 0 image, here and after a failed finish
  // below, so the caller's comparisons fail instead of the helper.
  if (png_image_begin_read_from_file(&png, path.c_str()) == 0) return image;
  png.format = PNG_FORMAT_RGB;
  image = RgbImage::blank(static_cast<int>(png.width), static_cast<int>(png.height));
  if (png_image_finish_read(&png, nullptr, image.pixels.data(), 0, nullptr) == 0) image = {};
  png_image_free(&png);
  return image;
}

TEST(PngFile, WritesEveryPixelAndReportsWhatItCannotWrite) {
  // The process id in the folder name keeps test runs at the same time apart.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tov-png-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "image.png").string();

  RgbImage image = RgbImage::blank(3, 2);
  image.set(0, 0, {255, 0, 0});
  image.set(2, 1, {1, 2, 3});
  image.set(1, 0, {0, 128, 255});
  ASSERT_EQ(write_png(image, path), std::nullopt);
  const RgbImage back = read_png(path);
  EXPECT_EQ(back.width, 3);
  EXPECT_EQ(back.height, 2);
  EXPECT_EQ(back.pixels, image.pixels);

  const std::string nowhere = (folder / "missing" / "image.png").string();
  struct Case {
    const char* name;
    RgbImage image;
    std::string path;
  };
  // The first two cases fail when the file is opened. The empty image is refused before that,
  // although its path could be written.
  for (const Case& c : {Case{"no such folder", image, nowhere}, Case{"a folder", image, folder},
                        Case{"empty image", RgbImage{}, path}}) {
    SCOPED_TRACE(c.name);
    const std::optional<ImageError> error = write_png(c.image, c.path);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, ImageError::WRITE_FAILED);
    EXPECT_NE(error->message.find(c.path), std::string::npos) << error->message;
  }
  std::filesystem::remove_all(folder);
}

// Into an open file: the image, or an error when any write fails, even one
// that fails only when the stream's buffer is flushed at the end.
TEST(PngFile, WritesIntoAnOpenFileAndReportsAFailedWrite) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("tov-png-fd-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "image.png").string();
  RgbImage image = RgbImage::blank(3, 2);
  image.set(1, 1, {9, 8, 7});
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write_png(image, fd, "the page"), std::nullopt);
  // Writing zero bytes changes nothing in the file, but would return -1 on a closed descriptor.
  EXPECT_EQ(::write(fd, "", 0), 0) << "the descriptor stays open";
  ::close(fd);
  EXPECT_EQ(read_png(path).pixels, image.pixels);

  struct Case {
    const char* name;
    int flags;
  };
  for (const Case& c : {Case{"no room", O_WRONLY}, Case{"read only", O_RDONLY}}) {
    SCOPED_TRACE(c.name);
    // On Linux /dev/full opens normally and then fails writes for lack of space, which a small
    // image may meet only at the final flush. The other case reuses the good file, opened without
    // permission to write.
    const int cannot = ::open(c.flags == O_RDONLY ? path.c_str() : "/dev/full", c.flags);
    ASSERT_GE(cannot, 0);
    const std::optional<ImageError> error = write_png(image, cannot, "the page");
    ::close(cannot);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->kind, ImageError::WRITE_FAILED);
    EXPECT_NE(error->message.find("the page"), std::string::npos) << error->message;
  }
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace platform

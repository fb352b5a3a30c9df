#include "platform/image/png_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/codec_libraries.h"

namespace platform {
namespace {

ImageError cannot_write(const std::string& name, const std::string& reason) {
  return {ImageError::WRITE_FAILED, "cannot write " + name + ": " + reason};
}

// Whether the image can be written, before any file is made for it.
std::optional<ImageError> check_image(const RgbImage& image, const std::string& name) {
  if (!png_library().loaded) return cannot_write(name, png_library().why_not);
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() !=
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
    return ImageError{ImageError::WRITE_FAILED, "no image to write to " + name};
  }
  return std::nullopt;
}

// Writes the image to the stream and closes it; a failed write or close is an
// error.
std::optional<ImageError> write_and_close(const RgbImage& image, std::FILE* file,
                                          const std::string& name) {
  const PngFunctions& library = png_library().call;  // loaded, as check_image found
  // The simplified interface reports errors through its result, without
  // jumping out of this function.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // Screens compress well either way; the fast setting writes five times faster.
  png.flags = PNG_IMAGE_FLAG_FAST;
  errno = 0;
  const int ok = library.png_image_write_to_stdio(&png, file, 0, image.pixels.data(), 0, nullptr);
  // libpng tells a failed write as "Write Error": the system's reason says more.
  const int write_error = std::ferror(file) != 0 ? errno : 0;
  const std::string reason = write_error != 0 ? std::strerror(write_error) : png.message;
  library.png_image_free(&png);
  const bool flushed = ok != 0 && std::fflush(file) == 0 && std::ferror(file) == 0;
  const int flush_error = errno;
  const bool closed = std::fclose(file) == 0;
  if (ok == 0) return cannot_write(name, reason);
  if (!flushed) return cannot_write(name, std::strerror(flush_error));
  if (!closed) return cannot_write(name, std::strerror(errno));
  return std::nullopt;
}

}  // namespace

std::optional<ImageError> write_png(const RgbImage& image, const std::string& path) {
  if (std::optional<ImageError> error = check_image(image, path)) return error;
  std::FILE* file = std::fopen(path.c_str(), "wbe");
  if (file == nullptr) return cannot_write(path, std::strerror(errno));
  std::optional<ImageError> error = write_and_close(image, file, path);
  if (error) std::remove(path.c_str());
  return error;
}

std::optional<ImageError> write_png(const RgbImage& image, int fd, const std::string& name) {
  if (std::optional<ImageError> error = check_image(image, name)) return error;
  // A stream of its own on a copy of the descriptor, so that closing the
  // stream leaves the caller's descriptor open.
  const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
  std::FILE* file = copy < 0 ? nullptr : ::fdopen(copy, "wb");
  if (file == nullptr) {
    const int error = errno;
    if (copy >= 0) ::close(copy);
    return cannot_write(name, std::strerror(error));
  }
  return write_and_close(image, file, name);
}

}  // namespace platform

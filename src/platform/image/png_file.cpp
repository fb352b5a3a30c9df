#include "platform/image/png_file.h"

#include <png.h>

namespace platform {

std::optional<ImageError> write_png(const RgbImage& image, const std::string& path) {
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() !=
          static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 3) {
    return ImageError{ImageError::WRITE_FAILED, "no image to write to " + path};
  }
  // The simplified interface reports errors through its result, without
  // jumping out of this function.
  png_image png{};
  png.version = PNG_IMAGE_VERSION;
  png.width = static_cast<png_uint_32>(image.width);
  png.height = static_cast<png_uint_32>(image.height);
  png.format = PNG_FORMAT_RGB;
  // Screens compress well either way; the fast setting writes five times faster.
  png.flags = PNG_IMAGE_FLAG_FAST;
  const int ok = png_image_write_to_file(&png, path.c_str(), 0, image.pixels.data(), 0, nullptr);
  const std::string reason = png.message;
  png_image_free(&png);
  if (ok == 0) return ImageError{ImageError::WRITE_FAILED, "cannot write " + path + ": " + reason};
  return std::nullopt;
}

}  // namespace platform

// Saving an image as a PNG file.
#pragma once

#include <optional>
#include <string>

#include "platform/image/rgb_image.h"

namespace platform {

// Writes the image, replacing any file of that name; an error when it cannot.
std::optional<ImageError> write_png(const RgbImage& image, const std::string& path);
// Writes the image into the file open for writing at the descriptor, which
// stays open; `name` names the file in an error.
std::optional<ImageError> write_png(const RgbImage& image, int fd, const std::string& name);

}  // namespace platform

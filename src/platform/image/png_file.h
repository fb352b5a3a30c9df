// Saving an image as a PNG file.
#pragma once

#include <optional>
#include <string>

#include "platform/image/rgb_image.h"

namespace platform {

// Writes the image, replacing any file of that name; an error when it cannot.
std::optional<ImageError> write_png(const RgbImage& image, const std::string& path);

}  // namespace platform

// The screen image of a test machine at any moment, saved for a reviewer.
#pragma once

#include <optional>
#include <string>

#include "platform/graphics/palette.h"
#include "platform/image/rgb_image.h"
#include "platform/test_machine.h"

namespace harness {

// The screen as it looks now: text over graphics, in the given style.
platform::ImageResult screen_image(const platform::TestMachine& m,
                                   platform::ImageStyle style = platform::ImageStyle::SCREEN);
// The same, written to a PNG file.
std::optional<platform::ImageError> screenshot(
    const platform::TestMachine& m, const std::string& path,
    platform::ImageStyle style = platform::ImageStyle::SCREEN);

}  // namespace harness

/*
 * Composes a test machine's text screen and graphics plane into one RGB image and, given a path,
 * saves it as a PNG. Both entry points share one imager.
 */
#include "harness/screenshot.h"

#include "platform/image/png_file.h"
#include "platform/image/screen_image.h"

namespace harness {
namespace {

// One imager for every test, so that the font is read once.
platform::ScreenImager& imager() {
  static platform::ScreenImager shared;
  return shared;
}

}  // namespace

platform::ImageResult screen_image(const platform::TestMachine& m, platform::ImageStyle style) {
  return imager().compose(m.screen, m.driver.plane(), style);
}

std::optional<platform::ImageError> screenshot(const platform::TestMachine& m,
                                               const std::string& path,
                                               platform::ImageStyle style) {
  const platform::ImageResult result = screen_image(m, style);
  // A failed composition returns here, before write_png() is called for `path`; a failed write
  // returns its own error.
  if (!result.ok()) return result.error;
  return platform::write_png(result.image, path);
}

}  // namespace harness

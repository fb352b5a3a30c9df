// The whole screen as it looks: the text screen composed over the graphics
// plane into RGB pixels. Hard copies and the tests' screenshots are made of it.
#pragma once

#include <optional>
#include <string>
#include <utility>

#include "platform/graphics/graphics_plane.h"
#include "platform/graphics/palette.h"
#include "platform/image/cell_characters.h"
#include "platform/image/glyph_font.h"
#include "platform/image/indexed_image.h"
#include "platform/image/rgb_image.h"
#include "platform/screen_model.h"

namespace platform {

// A rectangle of plane dots, both corners included.
struct DotRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
};

// An image of palette indices, or why there is none.
struct IndexedResult {
  IndexedImage image;
  std::optional<ImageError> error;
  bool ok() const { return !error.has_value(); }
};

class ScreenImager {
 public:
  // The font is read only when an image first needs a glyph.
  explicit ScreenImager(std::string font_path = DEFAULT_FONT_PATH) : font_(std::move(font_path)) {}
  void set_font_path(std::string path) { font_.set_path(std::move(path)); }

  // The screen as pixels, one per plane dot: each text cell is the plane's
  // width / 80 by height / 25 dots, a double-byte character two cells wide.
  // Text dots lie over the graphics; the rest of a cell shows the graphics
  // beneath, and a reverse-video cell is filled. With a crop, only the dots
  // of the plane inside it (clipped to the plane). An error, and no image,
  // when the plane has no room for the cells, the crop misses the plane or
  // the font cannot be read.
  ImageResult compose(const ScreenModel& screen, const GraphicsPlane& plane, ImageStyle style,
                      std::optional<DotRect> crop = std::nullopt);
  // The same image as palette indices.
  IndexedResult compose_indexed(const ScreenModel& screen, const GraphicsPlane& plane,
                                ImageStyle style, std::optional<DotRect> crop = std::nullopt);
  // The screen's text drawn over an image by the same rule, in cells of this
  // size; an error when the font cannot be read.
  std::optional<ImageError> paint_over(RgbImage& image, const ScreenModel& screen, DotGeometry cell,
                                       ImageStyle style);

 private:
  // Reads the glyphs of the characters on the screen that were not read yet.
  std::optional<ImageError> load_glyphs(const ScreenModel& screen);
  // compose() into either kind of image.
  template <typename Result>
  Result composed(const ScreenModel& screen, const GraphicsPlane& plane, ImageStyle style,
                  std::optional<DotRect> crop);
  // Draws every cell that shows a character or reverse video over the image.
  template <typename Image>
  std::optional<ImageError> paint_text(Image& image, const ScreenModel& screen, DotGeometry cell,
                                       ImageStyle style);

  GlyphFont font_;
  CellCharacters characters_;
};

}  // namespace platform

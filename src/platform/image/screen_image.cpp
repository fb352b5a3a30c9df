/*
 * Composes a screen in two layers: the graphics plane is painted dot for dot, then the text cells
 * are drawn over it with glyphs scaled to the cell. The public methods share composed() and
 * paint_text(), templates that work on RGB and indexed images alike by turning colours into
 * Image::Colour values first. Glyphs are loaded in one batch before drawing starts, since the
 * drawing loop looks them up without reading the font. A crop is checked early but cut out last,
 * from the finished full-size image.
 */
#include "platform/image/screen_image.h"

#include <algorithm>
#include <array>
#include <type_traits>
#include <vector>

namespace platform {
namespace {

constexpr char32_t REPLACEMENT = 0xFFFD;
constexpr int GLYPH_HEIGHT = 16;

// Where one text cell lies on the image, and how wide its character is.
struct CellBox {
  int left;
  int top;
  int width;  // one cell, or two for a double-byte character
  int height;
};

// The full-width space counts as blank too, so neither kind of space asks the font for a glyph.
bool is_blank(char32_t c) {
  return c == U' ' || c == U'\u3000';
}

// The source dots [first, end) under destination dot d when `source` dots are
// stretched or squeezed over `destination` dots.
std::pair<int, int> source_span(int d, int source, int destination) {
  const int first = d * source / destination;
  // The span holds at least one dot, which stretching relies on. Squeezing 16 rows into 8 maps row
  // 3 to [6, 8); stretching 16 into 19 maps row 0 to [0, 1), where the division alone would give
  // an empty span.
  return {first, std::max(first + 1, (d + 1) * source / destination)};
}

// Whether any glyph dot under the destination dot (x, y) of a width x height
// rendering is lit, so thin strokes survive squeezing.
bool lit_scaled(const Glyph& g, int x, int y, int width, int height) {
  const auto [x0, x1] = source_span(x, g.width, width);
  const auto [y0, y1] = source_span(y, GLYPH_HEIGHT, height);
  for (int sy = y0; sy < y1; ++sy) {
    for (int sx = x0; sx < x1; ++sx) {
      if (g.lit(sx, sy)) return true;
    }
  }
  return false;
}

// A full-width glyph fills the box; a half-width one takes one cell's width,
// centred in the box.
template <typename Image>
void draw_glyph(Image& image, const Glyph& g, const CellBox& box, int cell_width,
                typename Image::Colour colour) {
  const int width = g.width == 16 ? box.width : std::min(cell_width, box.width);
  // An 8-dot glyph in a 16-dot box with 8-dot cells starts 4 dots in.
  const int left = box.left + (box.width - width) / 2;
  for (int y = 0; y < box.height; ++y) {
    for (int x = 0; x < width; ++x) {
      if (lit_scaled(g, x, y, width, box.height)) image.set(left + x, box.top + y, colour);
    }
  }
}

template <typename Image>
void fill_box(Image& image, const CellBox& box, typename Image::Colour colour) {
  for (int y = box.top; y < box.top + box.height; ++y) {
    for (int x = box.left; x < box.left + box.width; ++x) image.set(x, y, colour);
  }
}

template <typename Image>
void paint_graphics(Image& image, const GraphicsPlane& plane, ImageStyle style) {
  // The sixteen colours are resolved once, before the dot loops, because an indexed image searches
  // its palette at every colour() call.
  std::array<typename Image::Colour, 16> colours;
  for (std::size_t i = 0; i < colours.size(); ++i) {
    colours[i] = image.colour(graphics_colour(style, static_cast<std::uint8_t>(i)));
  }
  for (int y = 0; y < image.height; ++y) {
    // The mask keeps the plane's value within the sixteen entries.
    for (int x = 0; x < image.width; ++x) image.set(x, y, colours[plane.at(x, y) & 15u]);
  }
}

// The part of the image inside the rectangle, which lies within it.
template <typename Image>
Image cut(const Image& image, const DotRect& r) {
  // Both corners belong to the rectangle, hence the + 1: columns 5 to 20 make 16.
  Image part = Image::blank(r.right - r.left + 1, r.bottom - r.top + 1);
  // The copied indices mean the same colours only with the same palette.
  if constexpr (std::is_same_v<Image, IndexedImage>) part.palette = image.palette;
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) part.set(x, y, image.at(r.left + x, r.top + y));
  }
  return part;
}

}  // namespace

ImageResult ScreenImager::compose(const ScreenModel& screen, const GraphicsPlane& plane,
                                  ImageStyle style, std::optional<DotRect> crop) {
  return composed<ImageResult>(screen, plane, style, crop);
}

IndexedResult ScreenImager::compose_indexed(const ScreenModel& screen, const GraphicsPlane& plane,
                                            ImageStyle style, std::optional<DotRect> crop) {
  return composed<IndexedResult>(screen, plane, style, crop);
}

template <typename Result>
Result ScreenImager::composed(const ScreenModel& screen, const GraphicsPlane& plane,
                              ImageStyle style, std::optional<DotRect> crop) {
  using Image = decltype(Result::image);
  // Whole dots per cell: a plane 70 dots wide gives 70 / 80 = 0 and is refused below, before any
  // painting.
  const DotGeometry cell{plane.width() / SCREEN_COLUMNS, plane.height() / SCREEN_ROWS};
  if (cell.cell_width == 0 || cell.cell_height == 0) {
    return {{}, ImageError{ImageError::NO_PLANE, "the graphics plane has no room for the text"}};
  }
  DotRect area{0, 0, plane.width() - 1, plane.height() - 1};
  if (crop) {
    // Clipping {600, 390, 900, 900} to a 640 x 400 plane leaves {600, 390, 639, 399}. A crop that
    // lies outside, or has its corners swapped, ends with left past right or top past bottom.
    area = {std::max(area.left, crop->left), std::max(area.top, crop->top),
            std::min(area.right, crop->right), std::min(area.bottom, crop->bottom)};
    if (area.left > area.right || area.top > area.bottom) {
      return {{}, ImageError{ImageError::EMPTY_CROP, "the crop rectangle misses the plane"}};
    }
  }
  Image image = Image::blank(plane.width(), plane.height());
  paint_graphics(image, plane, style);
  if (std::optional<ImageError> error = paint_text(image, screen, cell, style)) {
    return {{}, std::move(error)};
  }
  if (!crop) return {std::move(image), std::nullopt};
  return {cut(image, area), std::nullopt};
}

std::optional<ImageError> ScreenImager::paint_over(RgbImage& image, const ScreenModel& screen,
                                                   DotGeometry cell, ImageStyle style) {
  return paint_text(image, screen, cell, style);
}

std::optional<ImageError> ScreenImager::load_glyphs(const ScreenModel& screen) {
  std::vector<char32_t> needed;
  for (int row = 1; row <= SCREEN_ROWS; ++row) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
      const Cell& cell = screen.cell(row, column);
      // The lead cell already stands for the whole double-byte character.
      if (cell.kind == Cell::TRAIL) continue;
      const char32_t c = characters_.of(cell);
      if (!is_blank(c)) needed.push_back(c);
    }
  }
  // This test comes before the replacement glyph is added, so a screen of blanks does not touch
  // the font file.
  if (needed.empty()) return std::nullopt;
  needed.push_back(REPLACEMENT);
  return font_.load(needed);
}

template <typename Image>
std::optional<ImageError> ScreenImager::paint_text(Image& image, const ScreenModel& screen,
                                                   DotGeometry cell, ImageStyle style) {
  // Loading comes first: find() below can return only glyphs already read, and a font error then
  // leaves the image undrawn.
  if (std::optional<ImageError> error = load_glyphs(screen)) return error;
  const auto ink_of = [&](const Attributes& attributes) {
    return image.colour(text_colour(style, attributes));
  };
  const typename Image::Colour background = image.colour(background_colour(style));
  for (int row = 1; row <= SCREEN_ROWS; ++row) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
      const Cell& cell_at = screen.cell(row, column);
      if (cell_at.kind == Cell::TRAIL) continue;
      const char32_t c = characters_.of(cell_at);
      const bool reverse = cell_at.attributes.reverse;
      // A reversed blank goes on, because its box still has to be filled.
      if (is_blank(c) && !reverse) continue;
      // A lead cell in the last column has no second cell to spread into, so it is drawn one cell
      // wide.
      const int cells = cell_at.kind == Cell::LEAD && column < SCREEN_COLUMNS ? 2 : 1;
      const CellBox box{(column - 1) * cell.cell_width, (row - 1) * cell.cell_height,
                        cells * cell.cell_width, cell.cell_height};
      typename Image::Colour ink = ink_of(cell_at.attributes);
      if (reverse) {
        fill_box(image, box, ink);
        // The fill has taken the text colour, so the glyph is cut out in the style's background
        // colour.
        ink = background;
      }
      if (is_blank(c)) continue;
      const Glyph* glyph = font_.find(c);
      // If the font lacks the replacement glyph as well, the cell keeps what was painted so far.
      if (glyph == nullptr) glyph = font_.find(REPLACEMENT);
      if (glyph != nullptr) draw_glyph(image, *glyph, box, cell.cell_width, ink);
    }
  }
  return std::nullopt;
}

}  // namespace platform

#include "platform/printer/pdf_pages.h"

#include <cairo-pdf.h>
#include <cairo.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>

namespace platform {
namespace {

constexpr double POINTS_PER_HUNDREDTH_MM = 72.0 / 2540.0;

double points(int hundredths_mm) {
  return hundredths_mm * POINTS_PER_HUNDREDTH_MM;
}

cairo_status_t append(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

struct SurfaceFree {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextFree {
  void operator()(cairo_t* c) const { cairo_destroy(c); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceFree>;
using Context = std::unique_ptr<cairo_t, ContextFree>;

// The image as cairo's 32-bit pixels, which hold blue, green and red in the
// low three bytes of a native word.
Surface image_surface(const RgbImage& image) {
  Surface surface(cairo_image_surface_create(CAIRO_FORMAT_RGB24, image.width, image.height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return nullptr;
  cairo_surface_flush(surface.get());
  unsigned char* data = cairo_image_surface_get_data(surface.get());
  const auto stride = static_cast<std::size_t>(cairo_image_surface_get_stride(surface.get()));
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      const Rgb c = image.at(x, y);
      const std::uint32_t word = std::uint32_t{c.red} << 16 | std::uint32_t{c.green} << 8 | c.blue;
      std::memcpy(data + static_cast<std::size_t>(y) * stride + static_cast<std::size_t>(x) * 4,
                  &word, sizeof word);
    }
  }
  cairo_surface_mark_dirty(surface.get());
  return surface;
}

bool draw_page(cairo_t* cr, const RgbImage& image, PaperSize paper) {
  const Surface source = image_surface(image);
  if (!source) return false;
  const Placement at = place_on_paper(image.width, image.height, paper);
  cairo_save(cr);
  cairo_translate(cr, at.left, at.top);
  cairo_scale(cr, at.scale, at.scale);
  cairo_set_source_surface(cr, source.get(), 0, 0);
  cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
  cairo_paint(cr);
  cairo_restore(cr);
  cairo_show_page(cr);
  return cairo_status(cr) == CAIRO_STATUS_SUCCESS;
}

}  // namespace

Placement place_on_paper(int image_width, int image_height, PaperSize paper) {
  const double width = points(paper.width);
  const double length = points(paper.length);
  const double margin = points(PAPER_MARGIN);
  const double scale =
      std::min((width - 2 * margin) / image_width, (length - 2 * margin) / image_height);
  return {(width - image_width * scale) / 2, (length - image_height * scale) / 2, scale};
}

std::optional<std::string> pdf_document(const std::vector<RgbImage>& pages, PaperSize paper) {
  if (pages.empty() || paper.width <= 2 * PAPER_MARGIN || paper.length <= 2 * PAPER_MARGIN) {
    return std::nullopt;
  }
  std::string bytes;
  bool drawn = true;
  {
    Surface pdf(cairo_pdf_surface_create_for_stream(append, &bytes, points(paper.width),
                                                    points(paper.length)));
    Context cr(cairo_create(pdf.get()));
    for (const RgbImage& page : pages) {
      drawn = drawn && page.width > 0 && page.height > 0 && draw_page(cr.get(), page, paper);
    }
    cr.reset();
    cairo_surface_finish(pdf.get());
    drawn = drawn && cairo_surface_status(pdf.get()) == CAIRO_STATUS_SUCCESS;
  }
  if (!drawn) return std::nullopt;
  return bytes;
}

}  // namespace platform

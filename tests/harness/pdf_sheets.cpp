/*
 * Compares a picture with a PDF sheet by running the poppler tools and looking up picture dots in
 * the rendered pixels. Both comparisons work out a scale and an origin, then share one loop that
 * counts the dots not found. One derives the mapping from the paper's margins and demands the
 * exact pixel; the other derives it from the inked areas and lets a dot be one pixel off.
 */
#include "harness/pdf_sheets.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "harness/page_files.h"
#include "harness/shell.h"
#include "platform/printer/pdf_pages.h"

namespace harness {
namespace {

constexpr double HUNDREDTHS_MM_PER_INCH = 2540.0;
constexpr double ASPECT_TOLERANCE = 0.02;
constexpr platform::Rgb WHITE{255, 255, 255};

// The first and last column and row of an image that are not white.
struct Box {
  int left;
  int top;
  int right;
  int bottom;
};

std::optional<Box> ink_box(const platform::RgbImage& image) {
  // The box starts inside out, so the first inked pixel sets all four sides, and a right side
  // still at -1 means the image is wholly white.
  Box box{image.width, image.height, -1, -1};
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      if (image.at(x, y) == WHITE) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x),
             std::max(box.bottom, y)};
    }
  }
  if (box.right < 0) return std::nullopt;
  return box;
}

// Whether the sheet shows the colour within `reach` pixels of (x, y).
bool shows(const platform::RgbImage& sheet, int x, int y, platform::Rgb colour, int reach) {
  for (int dy = -reach; dy <= reach; ++dy) {
    for (int dx = -reach; dx <= reach; ++dx) {
      if (sheet.at(x + dx, y + dy) == colour) return true;
    }
  }
  return false;
}

// Picture dots that the sheet does not show, the dot (x, y) looked up within
// `reach` pixels of (left + (x + 0.5) * scale_x, top + (y + 0.5) * scale_y).
int differing(const platform::RgbImage& sheet, const platform::RgbImage& picture, double left,
              double top, double scale_x, double scale_y, int reach) {
  int count = 0;
  for (int y = 0; y < picture.height; ++y) {
    for (int x = 0; x < picture.width; ++x) {
      // The half steps to the dot's centre: with left 10 and scale_x 2.5, dot 3 is looked up at 10
      // + 3.5 * 2.5 = 18.75, which is column 18.
      const int sx = static_cast<int>(std::floor(left + (x + 0.5) * scale_x));
      const int sy = static_cast<int>(std::floor(top + (y + 0.5) * scale_y));
      if (!shows(sheet, sx, sy, picture.at(x, y), reach)) ++count;
    }
  }
  return count;
}

}  // namespace

std::string pdf_info(const std::filesystem::path& pdf, const std::string& field) {
  const std::string info = output_of("pdfinfo " + quoted(pdf.string()) + " 2>/dev/null");
  const std::size_t at = info.find(field + ":");
  if (at == std::string::npos) return "";
  const std::size_t begin = info.find_first_not_of(' ', at + field.size() + 1);
  return info.substr(begin, info.find('\n', begin) - begin);
}

platform::RgbImage render_page(const std::filesystem::path& pdf, int page, int dpi,
                               const std::filesystem::path& scratch) {
  const std::filesystem::path prefix = scratch / ("sheet-" + std::to_string(page));
  const std::string n = std::to_string(page);
  // With -singlefile pdftoppm adds no page number to the name, so the result is the prefix plus
  // .png however many pages the document has.
  const std::string command = "pdftoppm -r " + std::to_string(dpi) + " -f " + n + " -l " + n +
                              " -singlefile -png " + quoted(pdf.string()) + " " +
                              quoted(prefix.string());
  if (std::system(command.c_str()) != 0) return {};
  return read_png(prefix.string() + ".png");
}

int differing_dots(const platform::RgbImage& sheet, const platform::RgbImage& picture, int dpi) {
  // A sheet that could not be drawn counts every dot as differing, so it cannot pass for a match.
  if (sheet.width == 0 || picture.width == 0) return picture.width * picture.height;
  const double margin = platform::PAPER_MARGIN / HUNDREDTHS_MM_PER_INCH * dpi;
  // The tighter direction decides. For a sheet of 1000 x 1400 pixels, a margin of 100 and a
  // picture of 400 x 200, the scale is min(800 / 400, 1200 / 200) = 2, which puts left at 100 and
  // top at 500.
  const double scale = std::min((sheet.width - 2 * margin) / picture.width,
                                (sheet.height - 2 * margin) / picture.height);
  const double left = (sheet.width - picture.width * scale) / 2;
  const double top = (sheet.height - picture.height * scale) / 2;
  return differing(sheet, picture, left, top, scale, scale, 0);
}

std::optional<int> differing_dots_where_drawn(const platform::RgbImage& sheet,
                                              const platform::RgbImage& picture) {
  const std::optional<Box> on_sheet = ink_box(sheet);
  const std::optional<Box> in_picture = ink_box(picture);
  if (!on_sheet || !in_picture) return std::nullopt;
  // The sides of a box are inclusive, hence the + 1: columns 10 to 209 on the sheet over columns 5
  // to 104 in the picture give 200 / 100 = 2.
  const double scale_x = static_cast<double>(on_sheet->right + 1 - on_sheet->left) /
                         (in_picture->right + 1 - in_picture->left);
  const double scale_y = static_cast<double>(on_sheet->bottom + 1 - on_sheet->top) /
                         (in_picture->bottom + 1 - in_picture->top);
  // Scales of 2.00 and 2.05 differ by 0.05, more than the 0.04 allowed, so there is no result.
  if (std::abs(scale_x - scale_y) > ASPECT_TOLERANCE * scale_x) return std::nullopt;
  // The origin is where the picture's own corner would fall, not the corner of its ink, since the
  // loop counts dots from the picture's edge. It may be negative when the white border was cut
  // off.
  return differing(sheet, picture, on_sheet->left - in_picture->left * scale_x,
                   on_sheet->top - in_picture->top * scale_y, scale_x, scale_y, 1);
}

}  // namespace harness

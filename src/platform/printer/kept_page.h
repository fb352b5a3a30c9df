// A page kept for a print run until the run is sent: its dots compressed in
// the form a PDF image takes them, so that a run of many pages holds a few
// kilobytes a page instead of three bytes a dot, and its document is made
// without compressing them again.
#pragma once

#include <string>
#include <vector>

#include "platform/image/indexed_image.h"
#include "platform/image/rgb_image.h"

namespace platform {

struct KeptPage {
  int width = 0;
  int height = 0;
  // Up to 256 colours, each dot an index of `bits` bits (1, 2, 4 or 8), each
  // row starting on a byte; empty for a page of more colours, whose dots are
  // red, green and blue bytes.
  std::vector<Rgb> palette;
  int bits = 8;
  std::string deflated;  // the rows as one zlib stream
};

KeptPage keep_page(const RgbImage& image);
// The same page from its palette indices, with the same palette and bytes.
KeptPage keep_page(IndexedImage image);
// The page's dots again; an empty image when the kept data do not hold them.
RgbImage page_image(const KeptPage& page);

}  // namespace platform

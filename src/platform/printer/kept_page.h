// A page kept for a print run until the run is sent: its palette indices
// compressed in the form a PDF image takes them, so that a run of many pages
// holds a few kilobytes a page instead of a byte a dot, and its document is
// made without compressing them again.
#pragma once

#include <string>
#include <vector>

#include "platform/image/indexed_image.h"
#include "platform/image/rgb_image.h"

namespace platform {

struct KeptPage {
  int width = 0;
  int height = 0;
  // The colours the dots use, each dot an index of `bits` bits (1, 2, 4 or
  // 8), each row starting on a byte.
  std::vector<Rgb> palette;
  int bits = 8;
  std::string deflated;  // the rows as one zlib stream
};

// The palette is cut to the colours the dots use, once each, in the order
// met; a dot whose index is past the palette is black.
KeptPage keep_page(IndexedImage image);
// The page's dots again; an empty image when the kept data do not hold them.
RgbImage page_image(const KeptPage& page);

}  // namespace platform

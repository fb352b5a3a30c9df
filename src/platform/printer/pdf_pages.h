// Pages on paper as one PDF document: each page's image on a sheet of its
// own, as large as fits within the margins, centred, its aspect kept and its
// dots left sharp.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/printer/kept_page.h"

namespace platform {

// A sheet's size in hundredths of a millimetre, as CUPS gives media sizes.
struct PaperSize {
  int width = 0;
  int length = 0;
};

inline constexpr PaperSize PAPER_A4{21000, 29700};
// Left blank on every side of a sheet, more than a printer's unprintable
// border.
inline constexpr int PAPER_MARGIN = 1000;

// Where a page's image lies on its sheet, in PDF points from the top left.
struct Placement {
  double left = 0;
  double top = 0;
  double scale = 1;  // points per dot
};

Placement place_on_paper(int image_width, int image_height, PaperSize paper);

// The document's bytes; nothing when there is no page, a page holds no dots
// or the sheet has no room within its margins.
std::optional<std::string> pdf_document(const std::vector<KeptPage>& pages, PaperSize paper);

}  // namespace platform

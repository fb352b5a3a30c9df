// A PDF document's sheets as pdftoppm draws them, and whether a sheet shows a
// picture: as large as fits within the paper's margins, centred, its aspect
// kept, each dot looked up at its centre.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/image/rgb_image.h"

namespace harness {

// A field of pdfinfo's report ("Pages", "Page size"); empty when missing.
std::string pdf_info(const std::filesystem::path& pdf, const std::string& field);

// Page `page` (from 1) drawn at `dpi`; an empty image when it cannot be.
platform::RgbImage render_page(const std::filesystem::path& pdf, int page, int dpi,
                               const std::filesystem::path& scratch);

// The dots of the picture whose colour the sheet, drawn at `dpi`, does not
// show at the dot's centre.
int differing_dots(const platform::RgbImage& sheet, const platform::RgbImage& picture, int dpi);

// The same for a sheet that a printer's filters have scaled and moved: the
// picture is mapped onto the sheet so that the box around its dots that are
// not white covers the same box on the sheet. Nothing when the two boxes
// differ in aspect by more than 2%.
std::optional<int> differing_dots_where_drawn(const platform::RgbImage& sheet,
                                              const platform::RgbImage& picture);

}  // namespace harness

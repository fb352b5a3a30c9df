/*
 * Builds a whole PDF in memory from pages that are already compressed, copying each page's stream
 * in as it stands. pdf_document first refuses input it cannot draw, then hands the objects to
 * PdfWriter, which numbers them in the order of the calls and notes their offsets. References are
 * worked out ahead from that same order, so the sequence of object and stream calls must match the
 * numbering constants. finish comes last and writes the table of offsets.
 */
#include "platform/printer/pdf_pages.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace platform {
namespace {

// There are 72 points and 2540 hundredths of a millimetre to the inch, so A4's 21000 becomes about
// 595.276 points.
constexpr double POINTS_PER_HUNDREDTH_MM = 72.0 / 2540.0;
// The catalogue and the page tree come first, then each page as three
// objects: the page, its contents and its picture.
constexpr int CATALOG = 1;
constexpr int PAGE_TREE = 2;
constexpr int OBJECTS_PER_PAGE = 3;

double points(int hundredths_mm) {
  return hundredths_mm * POINTS_PER_HUNDREDTH_MM;
}

// A number as PDF writes it, to a thousandth, whatever the locale.
std::string number(double value) {
  // Rounding to whole thousandths first keeps the rest in integers, with no decimal comma from a
  // locale, and lets -0.0004 come out as 0 rather than -0.
  const long long thousandths = std::llround(std::abs(value) * 1000);
  std::string text = value < 0 && thousandths != 0 ? "-" : "";
  text += std::to_string(thousandths / 1000);
  if (thousandths % 1000 != 0) {
    char fraction[8];
    std::snprintf(fraction, sizeof fraction, ".%03lld", thousandths % 1000);
    std::string digits = fraction;
    // The fraction is not zero here, so a digit is left after the point: 12.5 gives .500, then .5.
    digits.erase(digits.find_last_not_of('0') + 1);
    text += digits;
  }
  return text;
}

std::string reference(int object) {
  return std::to_string(object) + " 0 R";
}

// The picture's colours: its palette written out.
std::string colour_space(const KeptPage& page) {
  static constexpr char HEX[] = "0123456789ABCDEF";
  std::string table;
  for (const Rgb& c : page.palette) {
    for (const std::uint8_t level : {c.red, c.green, c.blue}) {
      table += HEX[level >> 4];
      table += HEX[level & 15];
    }
  }
  // PDF wants the highest index, not the count. An empty palette would wrap around here, so
  // pdf_document turns such pages away first.
  return "[/Indexed /DeviceRGB " + std::to_string(page.palette.size() - 1) + " <" + table + ">]";
}

// Objects in order, each one's offset noted for the cross-reference table.
class PdfWriter {
 public:
  // The comment line of bytes above 127 tells programs that handle the file that it is binary.
  PdfWriter() { out_ = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n"; }
  void object(const std::string& body) {
    begin();
    out_ += body + "\nendobj\n";
  }
  void stream(const std::string& dictionary, const std::string& data) {
    begin();
    // The length counts the data alone, without the newline put before endstream.
    out_ += "<< " + (dictionary.empty() ? "" : dictionary + " ") + "/Length " +
            std::to_string(data.size()) + " >>\nstream\n";
    out_ += data;
    out_ += "\nendstream\nendobj\n";
  }
  std::string finish() {
    const std::size_t table = out_.size();
    out_ += "xref\n0 " + std::to_string(offsets_.size() + 1) + "\n0000000000 65535 f \n";
    for (const std::size_t offset : offsets_) {
      // A table entry must be exactly 20 bytes, which the space before the newline makes up, since
      // readers find entries by position.
      char entry[24];
      std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", offset);
      out_ += entry;
    }
    out_ += "trailer\n<< /Size " + std::to_string(offsets_.size() + 1) + " /Root " +
            reference(CATALOG) + " >>\nstartxref\n" + std::to_string(table) + "\n%%EOF\n";
    return std::move(out_);
  }
  void reserve(std::size_t bytes) { out_.reserve(bytes); }

 private:
  // Must run before any of the object's text is added: the offset has to point at the object's
  // number, which is the count of objects so far, starting from 1.
  void begin() {
    offsets_.push_back(out_.size());
    out_ += std::to_string(offsets_.size()) + " 0 obj\n";
  }
  std::string out_;
  std::vector<std::size_t> offsets_;
};

}  // namespace

Placement place_on_paper(int image_width, int image_height, PaperSize paper) {
  const double width = points(paper.width);
  const double length = points(paper.length);
  const double margin = points(PAPER_MARGIN);
  // The tighter side sets the scale. A 1000 by 1000 image on A4 has about 538.6 by 785.2 points of
  // room, so it gets 0.5386 points a dot, and lies 28.3 from the left and 151.7 from the top. Both
  // image sides must be above zero.
  const double scale =
      std::min((width - 2 * margin) / image_width, (length - 2 * margin) / image_height);
  return {(width - image_width * scale) / 2, (length - image_height * scale) / 2, scale};
}

std::optional<std::string> pdf_document(const std::vector<KeptPage>& pages, PaperSize paper) {
  const bool drawable = std::all_of(pages.begin(), pages.end(), [](const KeptPage& page) {
    return page.width > 0 && page.height > 0 && !page.palette.empty() && !page.deflated.empty();
  });
  if (pages.empty() || !drawable || paper.width <= 2 * PAPER_MARGIN ||
      paper.length <= 2 * PAPER_MARGIN) {
    return std::nullopt;
  }
  // Page 0 starts at object 3, page 1 at object 6.
  const auto first_page = [](std::size_t i) {
    return PAGE_TREE + 1 + OBJECTS_PER_PAGE * static_cast<int>(i);
  };
  PdfWriter pdf;
  std::size_t size = 0;
  std::string kids;
  for (std::size_t i = 0; i < pages.size(); ++i) {
    // The 1024 is an allowance for the text around the picture; a page that needs more only makes
    // the string grow.
    size += pages[i].deflated.size() + 1024;
    kids += (i == 0 ? "" : " ") + reference(first_page(i));
  }
  pdf.reserve(size);
  pdf.object("<< /Type /Catalog /Pages " + reference(PAGE_TREE) + " >>");
  pdf.object("<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>");
  const double width = points(paper.width);
  const double length = points(paper.length);
  for (std::size_t i = 0; i < pages.size(); ++i) {
    const KeptPage& page = pages[i];
    const int object = first_page(i);
    const Placement at = place_on_paper(page.width, page.height, paper);
    // An image fills a square of one unit in PDF, so the matrix in the contents scales it to this
    // size in points.
    const double shown_width = page.width * at.scale;
    const double shown_height = page.height * at.scale;
    pdf.object("<< /Type /Page /Parent " + reference(PAGE_TREE) + " /MediaBox [0 0 " +
               number(width) + " " + number(length) + "] /Resources << /XObject << /P " +
               reference(object + 2) + " >> >> /Contents " + reference(object + 1) + " >>");
    // PDF measures from the bottom left; the picture's dots are not smoothed.
    pdf.stream("", "q " + number(shown_width) + " 0 0 " + number(shown_height) + " " +
                       number(at.left) + " " + number(length - at.top - shown_height) +
                       " cm /P Do Q");
    // The kept rows go in unchanged because they already start on a byte and form a zlib stream,
    // as FlateDecode expects; the width and bits must be those they were packed with.
    pdf.stream("/Type /XObject /Subtype /Image /Width " + std::to_string(page.width) + " /Height " +
                   std::to_string(page.height) + " /ColorSpace " + colour_space(page) +
                   " /BitsPerComponent " + std::to_string(page.bits) +
                   " /Interpolate false /Filter /FlateDecode",
               page.deflated);
  }
  return pdf.finish();
}

}  // namespace platform

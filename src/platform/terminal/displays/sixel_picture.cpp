#include "platform/terminal/displays/sixel_picture.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include "platform/screen_model.h"
#include "platform/terminal/displays/plane_reduction.h"

namespace platform {
namespace {

constexpr int COLOURS = 16;

bool usable(int side) {
  return side > 0 && side <= MAX_SIXEL_CELL;
}

int percent(std::uint8_t level) {
  return (level * 100 + 127) / 255;
}

void append_number(std::string& out, int n) {
  out += std::to_string(n);
}

// One sixel character repeated `count` times.
void append_run(std::string& out, char sixel, int count) {
  if (count > 3) {
    out += '!';
    append_number(out, count);
    out += sixel;
  } else {
    out.append(static_cast<std::size_t>(count), sixel);
  }
}

// The sixels of one band at a time, a line of them per colour.
class Encoder {
 public:
  Encoder(Rgb background, std::size_t width) : background_(background) {
    for (auto& line : lines_) line.assign(width, 0);
  }

  // Forgets the band before.
  void start_band() {
    for (int colour = 0; colour < COLOURS; ++colour) {
      if ((present_ & (1U << colour)) != 0) std::fill(line(colour).begin(), line(colour).end(), 0);
    }
    present_ = 0;
  }

  // Pixel x of the band's pixel row `row` (0 to 5) has this colour index.
  void put(int row, std::size_t x, std::uint8_t colour) {
    lines_[colour & 15U][x] |= static_cast<std::uint8_t>(1U << row);
    present_ |= static_cast<std::uint16_t>(1U << (colour & 15U));
  }

  // Appends the band: the line of each colour present in it.
  void append_band(std::string& out) {
    bool first = true;
    for (int colour = 0; colour < COLOURS; ++colour) {
      if ((present_ & (1U << colour)) == 0) continue;
      if (!first) out += '$';
      first = false;
      select(out, colour);
      append_line(out, line(colour));
    }
  }

 private:
  std::vector<std::uint8_t>& line(int colour) { return lines_[static_cast<std::size_t>(colour)]; }

  // Selects the colour's register, defining it on first use. xterm does not
  // select the register a definition names: it is selected again after it.
  void select(std::string& out, int colour) {
    if ((defined_ & (1U << colour)) == 0) {
      defined_ |= static_cast<std::uint16_t>(1U << colour);
      const Rgb rgb = colour == 0
                          ? background_
                          : graphics_colour(ImageStyle::SCREEN, static_cast<std::uint8_t>(colour));
      out += '#';
      append_number(out, colour);
      out += ";2";
      for (std::uint8_t level : {rgb.red, rgb.green, rgb.blue}) {
        out += ';';
        append_number(out, percent(level));
      }
    }
    out += '#';
    append_number(out, colour);
  }

  // The line in runs, without its blank tail.
  static void append_line(std::string& out, const std::vector<std::uint8_t>& bits) {
    std::size_t x = 0;
    while (x < bits.size()) {
      std::size_t end = x + 1;
      while (end < bits.size() && bits[end] == bits[x]) ++end;
      if (end < bits.size() || bits[x] != 0) {
        append_run(out, static_cast<char>('?' + bits[x]), static_cast<int>(end - x));
      }
      x = end;
    }
  }

  Rgb background_;
  std::array<std::vector<std::uint8_t>, COLOURS> lines_;
  std::uint16_t present_ = 0;
  std::uint16_t defined_ = 0;
};

}  // namespace

std::string sixel_picture(const GraphicsPlane& plane, DotGeometry cell, CellSize pixels,
                          int first_row, int end_row, Rgb background) {
  first_row = std::max(first_row, 0);
  end_row = std::min(end_row, SCREEN_ROWS);
  if (first_row >= end_row || !usable(cell.cell_width) || !usable(cell.cell_height) ||
      !sixel_side(pixels.width) || !sixel_side(pixels.height)) {
    return {};
  }
  const std::vector<DotSpan> xs =
      pixel_spans(0, SCREEN_COLUMNS, cell.cell_width, pixels.width, plane.width());
  const std::vector<DotSpan> ys =
      pixel_spans(first_row, end_row - first_row, cell.cell_height, pixels.height, plane.height());
  const int height = static_cast<int>(ys.size());

  std::string out = "\x1bP0;0;0q\"1;1;";
  append_number(out, static_cast<int>(xs.size()));
  out += ';';
  append_number(out, height);
  Encoder encoder(background, xs.size());
  for (int top = 0; top < height; top += SIXEL_BAND) {
    encoder.start_band();
    for (int r = 0; r < SIXEL_BAND && top + r < height; ++r) {
      const DotSpan y = ys[static_cast<std::size_t>(top + r)];
      for (std::size_t x = 0; x < xs.size(); ++x) encoder.put(r, x, pixel_colour(plane, xs[x], y));
    }
    if (top > 0) out += '-';
    encoder.append_band(out);
  }
  out += "\x1b\\";
  return out;
}

}  // namespace platform

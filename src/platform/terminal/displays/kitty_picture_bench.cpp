// The kitty picture of the chart of a month, at the default dot mode and at
// 30 dots: its PNG and the commands that carry it, and the ways of deflating
// the PNG's image data that were weighed for it (the PNG filters and zlib's
// levels and strategies beside libdeflate's levels).
#include <benchmark/benchmark.h>
#include <libdeflate.h>
#include <zlib.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <vector>

#include "harness/session.h"
#include "platform/terminal/displays/kitty_picture.h"
#include "platform/terminal/displays/paletted_png.h"

namespace {

const platform::GraphicsPlane& chart_plane(std::int64_t dots) {
  static std::unique_ptr<harness::Result> sessions[2];
  auto& session = sessions[dots == 30 ? 1 : 0];
  if (!session) {
    session = harness::run_session({.command_tail = dots == 30 ? "30 1956,3,1" : "1956,3,1",
                                    .script = harness::Script().type("\r\r")});
  }
  return session->machine.driver.plane();
}

void chart_kitty_picture(benchmark::State& state) {
  const platform::GraphicsPlane& plane = chart_plane(state.range(0));
  const int cell_height = platform::dot_geometry(static_cast<int>(state.range(0))).cell_height;
  std::size_t png_bytes = 0;
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string png = platform::plane_png(plane, platform::lit_dot_rows(plane, cell_height));
    std::string out;
    platform::append_kitty_picture(out, png,
                                   {.id = 1, .columns = 80, .rows = 15, .source = std::nullopt});
    png_bytes = png.size();
    bytes = out.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["png"] = static_cast<double>(png_bytes);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(chart_kitty_picture)->ArgName("dots")->Arg(16)->Arg(30)->Unit(benchmark::kMicrosecond);

// The PNG filters tried on the scanlines: none, Up, and per row the one whose
// bytes, taken as signed, sum smallest (libpng's choice).
enum Filter { NONE, UP, ADAPTIVE };

int predicted(int type, int left, int up, int up_left) {
  switch (type) {
    case 1:
      return left;
    case 2:
      return up;
    case 3:
      return (left + up) / 2;
    case 4: {
      const int p = left + up - up_left;
      const int pa = std::abs(p - left), pb = std::abs(p - up), pc = std::abs(p - up_left);
      return pa <= pb && pa <= pc ? left : pb <= pc ? up : up_left;
    }
    default:
      return 0;
  }
}

std::string filtered(const std::string& scanlines, std::size_t row_bytes, Filter filter) {
  if (filter == NONE) return scanlines;
  std::string out = scanlines;
  for (std::size_t row = 0; row * row_bytes < scanlines.size(); ++row) {
    const auto byte = [&](std::size_t r, std::size_t i) -> int {
      return i == 0 ? 0 : static_cast<unsigned char>(scanlines[r * row_bytes + i]);
    };
    long best_sum = -1;
    for (int type : filter == UP ? std::vector<int>{2} : std::vector<int>{0, 1, 2, 3, 4}) {
      std::string line(row_bytes, static_cast<char>(type));
      long sum = 0;
      for (std::size_t i = 1; i < row_bytes; ++i) {
        const int up = row == 0 ? 0 : byte(row - 1, i);
        const int up_left = row == 0 ? 0 : byte(row - 1, i - 1);
        line[i] = static_cast<char>(
            (byte(row, i) - predicted(type, byte(row, i - 1), up, up_left)) & 0xFF);
        sum += std::abs(static_cast<signed char>(line[i]));
      }
      if (best_sum < 0 || sum < best_sum) {
        best_sum = sum;
        out.replace(row * row_bytes, row_bytes, line);
      }
    }
  }
  return out;
}

// zlib at a level and with a strategy.
std::string zlib_stream(const std::string& bytes, int level, int strategy) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 15, 8, strategy) != Z_OK) return {};
  std::string out(deflateBound(&z, bytes.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const bool done = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(done ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

// The deflaters weighed: libdeflate at a level, or zlib at a level and with a
// strategy.
struct Deflater {
  bool zlib;
  int level;
  int strategy;
};
constexpr Deflater DEFLATERS[] = {
    {false, 6, 0},
    {false, 8, 0},
    {false, 9, 0},
    {false, 12, 0},
    {true, 6, Z_DEFAULT_STRATEGY},
    {true, 9, Z_DEFAULT_STRATEGY},
    {true, 9, Z_FILTERED},
    {true, 6, Z_RLE},
};

// The chart's PNG by each filter and deflater, of the whole plane or of its
// rows down to the last lit cell row (lit: 1).
void png_candidates(benchmark::State& state) {
  const platform::GraphicsPlane& plane = chart_plane(state.range(0));
  const auto filter = static_cast<Filter>(state.range(1));
  const Deflater& deflater = DEFLATERS[state.range(2)];
  const int cell_height = platform::dot_geometry(static_cast<int>(state.range(0))).cell_height;
  const int rows =
      state.range(3) == 1 ? platform::lit_dot_rows(plane, cell_height) : plane.height();
  std::array<platform::Rgb, 16> palette{};
  std::size_t bytes = 0;
  for (auto _ : state) {
    const std::string scanlines = platform::plane_scanlines(plane, rows);
    const std::string data =
        filtered(scanlines, scanlines.size() / static_cast<std::size_t>(rows), filter);
    const std::string z = deflater.zlib ? zlib_stream(data, deflater.level, deflater.strategy)
                                        : platform::zlib_deflated(data, deflater.level);
    const std::string png = platform::paletted_png(
        {.width = plane.width(), .height = rows, .palette = palette, .transparent = 1}, z);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  state.counters["png"] = static_cast<double>(bytes);
}
BENCHMARK(png_candidates)
    ->ArgNames({"dots", "filter", "deflater", "lit"})
    ->ArgsProduct({{16, 30}, {NONE, UP, ADAPTIVE}, benchmark::CreateDenseRange(0, 7, 1), {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

#include "platform/image/glyph_font.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <fstream>
#include <vector>

namespace platform {
namespace {

constexpr int GLYPH_HEIGHT = 16;

ImageError font_error(const std::string& what, const std::string& path, int error) {
  return {ImageError::FONT_UNAVAILABLE,
          what + " the glyph font " + path + ": " + std::strerror(error)};
}

// The rows of a glyph from its hex digits: 2 per row for 8 dots, 4 for 16.
std::optional<Glyph> parse_glyph(std::string_view digits) {
  Glyph g;
  if (digits.size() == 32) {
    g.width = 8;
  } else if (digits.size() == 64) {
    g.width = 16;
  } else {
    return std::nullopt;
  }
  const std::size_t per_row = digits.size() / GLYPH_HEIGHT;
  for (std::size_t row = 0; row < GLYPH_HEIGHT; ++row) {
    const char* first = digits.data() + row * per_row;
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(first, first + per_row, value, 16);
    if (ec != std::errc{} || end != first + per_row) return std::nullopt;
    g.rows[row] = static_cast<std::uint16_t>(g.width == 8 ? value << 8 : value);
  }
  return g;
}

// The code point before the colon of a font line, if the line has one.
std::optional<char32_t> code_point_of(std::string_view line, std::size_t colon) {
  std::uint32_t value = 0;
  const auto [end, ec] = std::from_chars(line.data(), line.data() + colon, value, 16);
  if (ec != std::errc{} || end != line.data() + colon || colon == 0) return std::nullopt;
  return static_cast<char32_t>(value);
}

}  // namespace

bool Glyph::lit(int x, int y) const {
  if (x < 0 || y < 0 || x >= width || y >= GLYPH_HEIGHT) return false;
  return ((rows[static_cast<std::size_t>(y)] >> (15 - x)) & 1) != 0;
}

void GlyphFont::set_path(std::string path) {
  path_ = std::move(path);
  glyphs_.clear();
}

std::optional<ImageError> GlyphFont::load(std::span<const char32_t> code_points) {
  std::vector<char32_t> wanted;
  for (char32_t c : code_points) {
    if (!glyphs_.contains(c)) wanted.push_back(c);
  }
  if (wanted.empty()) return std::nullopt;
  std::sort(wanted.begin(), wanted.end());
  wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());

  errno = 0;
  std::ifstream in(path_);
  if (!in) return font_error("cannot open", path_, errno);
  std::unordered_map<char32_t, std::optional<Glyph>> found;
  std::string line;
  while (std::getline(in, line)) {
    std::string_view text = line;
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) continue;
    const std::optional<char32_t> c = code_point_of(text, colon);
    if (!c || !std::binary_search(wanted.begin(), wanted.end(), *c)) continue;
    found[*c] = parse_glyph(text.substr(colon + 1));
  }
  // A read that stops short of the end of the file is an unreadable font.
  if (in.bad() || !in.eof()) return font_error("cannot read", path_, errno != 0 ? errno : EIO);
  for (char32_t c : wanted) glyphs_[c] = found[c];  // nothing when the font lacks it
  return std::nullopt;
}

const Glyph* GlyphFont::find(char32_t code_point) const {
  const auto it = glyphs_.find(code_point);
  return it == glyphs_.end() || !it->second ? nullptr : &*it->second;
}

}  // namespace platform

#include "platform/image/glyph_font.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace platform {
namespace {

constexpr int GLYPH_HEIGHT = 16;
// Far more than a font of every plane takes: a larger file is not read.
constexpr std::size_t MAX_FONT_BYTES = std::size_t{64} << 20;
constexpr std::size_t READ_PIECE_BYTES = std::size_t{64} << 10;

ImageError font_error(const std::string& what, const std::string& path, int error) {
  return {ImageError::FONT_UNAVAILABLE,
          what + " the glyph font " + path + ": " + std::strerror(error)};
}

ImageError no_font(const std::string& path, const std::string& why) {
  return {ImageError::FONT_UNAVAILABLE, "the glyph font " + path + " " + why};
}

// Each line of a regular file, read a piece at a time so that the font never
// sits in memory whole, or the error that stopped the reading. It is opened
// without waiting, as a FIFO without a writer would wait forever.
std::optional<ImageError> read_font_lines(const std::string& path,
                                          const std::function<void(std::string_view)>& on_line) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return font_error("cannot open", path, errno);
  struct stat status {};
  std::optional<ImageError> error;
  if (::fstat(fd, &status) != 0) {
    error = font_error("cannot read", path, errno);
  } else if (!S_ISREG(status.st_mode)) {
    error = no_font(path, "is not a file");
  } else if (static_cast<std::uintmax_t>(status.st_size) > MAX_FONT_BYTES) {
    error = no_font(path, "is too large");
  } else {
    std::vector<char> buffer(READ_PIECE_BYTES);
    std::string unended;  // the start of a line that goes on in the next piece
    std::size_t length = 0;
    for (ssize_t n; !error && (n = ::read(fd, buffer.data(), buffer.size())) != 0;) {
      if (n < 0) {
        if (errno != EINTR) error = font_error("cannot read", path, errno);
        continue;
      }
      length += static_cast<std::size_t>(n);
      if (length > MAX_FONT_BYTES) {
        error = no_font(path, "is too large");
        continue;
      }
      std::string_view piece(buffer.data(), static_cast<std::size_t>(n));
      for (std::size_t end; (end = piece.find('\n')) != std::string_view::npos;
           piece.remove_prefix(end + 1)) {
        if (unended.empty()) {
          on_line(piece.substr(0, end));
        } else {
          unended.append(piece.substr(0, end));
          on_line(unended);
          unended.clear();
        }
      }
      unended.append(piece);
    }
    if (!error && !unended.empty()) on_line(unended);
  }
  ::close(fd);
  return error;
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

  std::unordered_map<char32_t, std::optional<Glyph>> found;
  bool any_glyph = std::any_of(glyphs_.begin(), glyphs_.end(),
                               [](const auto& entry) { return entry.second.has_value(); });
  const auto take_line = [&](std::string_view line) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) return;
    const std::optional<char32_t> c = code_point_of(line, colon);
    if (!c || !std::binary_search(wanted.begin(), wanted.end(), *c)) return;
    std::optional<Glyph>& glyph = found[*c];
    glyph = parse_glyph(line.substr(colon + 1));
    any_glyph = any_glyph || glyph.has_value();
  };
  if (std::optional<ImageError> error = read_font_lines(path_, take_line)) return error;
  // A file that gives none of the glyphs, and gave none before, is no font.
  if (!any_glyph) return no_font(path_, "holds none of the glyphs needed");
  for (char32_t c : wanted) glyphs_[c] = found[c];  // nothing when the font lacks it
  return std::nullopt;
}

const Glyph* GlyphFont::find(char32_t code_point) const {
  const auto it = glyphs_.find(code_point);
  return it == glyphs_.end() || !it->second ? nullptr : &*it->second;
}

}  // namespace platform

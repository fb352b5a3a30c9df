#include "platform/terminal/asking/display_replies.h"

#include <algorithm>

namespace platform {
namespace {

constexpr char ESC = '\x1b';
constexpr char BEL = '\a';
// Larger numbers in a reply are no sizes a terminal has.
constexpr int MAX_NUMBER = 1'000'000;

enum class Kind { CSI, STRING, OTHER };

struct Sequence {
  Kind kind = Kind::OTHER;
  std::size_t length = 0;  // 0: cut off at the end of the input
  std::string_view body;   // parameters and final byte, or a string's contents
};

// The escape sequence or byte at the front of `s` (not empty). A string
// (DCS, OSC, APC, PM, SOS) ends at ST or BEL; any other ESC cuts it off, and
// so does any other control byte (replies hold none: it is a key, Ctrl-C or
// Enter), as the key decoder takes it.
Sequence sequence_at(std::string_view s) {
  if (s[0] != ESC) return {Kind::OTHER, 1, {}};
  if (s.size() < 2) return {};
  const char introducer = s[1];
  if (introducer == '[') {
    for (std::size_t i = 2; i < s.size(); ++i) {
      const auto c = static_cast<unsigned char>(s[i]);
      if (c >= 0x40 && c <= 0x7E) return {Kind::CSI, i + 1, s.substr(2, i - 1)};
      if (c < 0x20 || c > 0x3F) return {Kind::CSI, i, {}};  // cut off: dropped
    }
    return {};
  }
  if (std::string_view("P]_^X").find(introducer) != std::string_view::npos) {
    for (std::size_t i = 2; i < s.size(); ++i) {
      if (s[i] == BEL) return {Kind::STRING, i + 1, s.substr(1, i - 1)};
      if (s[i] != ESC && static_cast<unsigned char>(s[i]) < 0x20) return {Kind::STRING, i, {}};
      if (s[i] != ESC) continue;
      if (i + 1 == s.size()) return {};
      if (s[i + 1] == '\\') return {Kind::STRING, i + 2, s.substr(1, i - 1)};
      return {Kind::STRING, i, {}};  // cut off by another sequence: dropped
    }
    return {};
  }
  return {Kind::OTHER, 1, {}};
}

// The numbers of a parameter list; an empty field is 0, anything but digits -1.
std::vector<int> numbers(std::string_view parameters) {
  std::vector<int> result;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = std::min(parameters.find(';', start), parameters.size());
    int value = 0;
    for (std::size_t i = start; i < end && value >= 0; ++i) {
      const char c = parameters[i];
      if (c < '0' || c > '9') {
        value = -1;
      } else {
        value = std::min(MAX_NUMBER, value * 10 + (c - '0'));
      }
    }
    result.push_back(value);
    if (end == parameters.size()) return result;
    start = end + 1;
  }
}

std::optional<PixelSize> size_of(int width, int height) {
  if (width <= 0 || height <= 0) return std::nullopt;
  return PixelSize{width, height};
}

// A window report CSI <kind> ; height ; width t, for the kind given.
std::optional<PixelSize> window_report(std::string_view body, int kind) {
  if (body.empty() || body.back() != 't') return std::nullopt;
  const std::vector<int> n = numbers(body.substr(0, body.size() - 1));
  if (n.size() != 3 || n[0] != kind) return std::nullopt;
  return size_of(n[2], n[1]);
}

// One hexadecimal colour level of 1 to 4 digits, scaled to 0-255.
std::optional<std::uint8_t> colour_level(std::string_view digits) {
  if (digits.empty() || digits.size() > 4) return std::nullopt;
  unsigned value = 0;
  for (char c : digits) {
    const char lower = c >= 'A' && c <= 'F' ? static_cast<char>(c - 'A' + 'a') : c;
    const std::size_t d = std::string_view("0123456789abcdef").find(lower);
    if (d == std::string_view::npos) return std::nullopt;
    value = value * 16 + static_cast<unsigned>(d);
  }
  const unsigned full = (1U << (4 * digits.size())) - 1;
  return static_cast<std::uint8_t>((value * 255 + full / 2) / full);
}

// A colour report: `colour` (OSC 11's "11;", OSC 4's "4;0;" for colour 0),
// then rgb:RRRR/GGGG/BBBB (or rgba: with a fourth level).
std::optional<Rgb> colour_report(std::string_view text, std::string_view colour) {
  if (!text.starts_with(colour)) return std::nullopt;
  text.remove_prefix(colour.size());
  for (std::string_view prefix : {"rgb:", "rgba:"}) {
    if (!text.starts_with(prefix)) continue;
    text.remove_prefix(prefix.size());
    std::uint8_t levels[3];
    for (std::uint8_t& level : levels) {
      const std::size_t end = std::min(text.find('/'), text.size());
      const auto value = colour_level(text.substr(0, end));
      if (!value) return std::nullopt;
      level = *value;
      text.remove_prefix(std::min(end + 1, text.size()));
    }
    return Rgb{levels[0], levels[1], levels[2]};
  }
  return std::nullopt;
}

// A cursor report CSI row ; column R.
std::optional<CursorReport> cursor_report(std::string_view body) {
  if (body.size() < 2 || body.back() != 'R') return std::nullopt;
  const std::vector<int> n = numbers(body.substr(0, body.size() - 1));
  if (n.size() != 2 || n[0] <= 0 || n[1] <= 0) return std::nullopt;
  return CursorReport{n[0], n[1]};
}

// Whether a control sequence is a reply to one of the queries; keys are not.
bool take_control_reply(std::string_view body, DisplayReplies& replies) {
  constexpr std::size_t REPORTS_KEPT = 4;
  if (const auto report = cursor_report(body)) {
    if (replies.reports.size() < REPORTS_KEPT) replies.reports.push_back(*report);
    replies.finished = --replies.reports_owed <= 0;
    return true;
  }
  if (const auto cell = window_report(body, 6)) {
    replies.cell = cell;
    return true;
  }
  if (const auto area = window_report(body, 4)) {
    replies.text_area = area;
    return true;
  }
  if (body.size() < 2 || body[0] != '?') return body.ends_with('t');
  const char final_byte = body.back();
  const std::vector<int> n = numbers(body.substr(1, body.size() - 2));
  if (final_byte == 'c') {
    replies.finished = true;
    replies.attributes = n;
  } else if (final_byte == 'S' && n.size() == 3 && n[0] == 1 && n[1] == 0) {
    replies.colour_registers = n[2];
  } else if (final_byte == 'S' && n.size() == 4 && n[0] == 2 && n[1] == 0) {
    replies.sixel_geometry = size_of(n[2], n[3]);
  }
  return final_byte == 'c' || final_byte == 'S';
}

// A string reply: the introducer, then its contents.
void take_string_reply(std::string_view body, DisplayReplies& replies) {
  if (body.empty()) return;
  const std::string_view text = body.substr(1);
  if (body[0] == 'P' && text.starts_with(">|")) {
    replies.version = text.substr(2);
  } else if (body[0] == ']') {
    if (const auto colour = colour_report(text, "11;")) replies.background = colour;
    if (const auto colour = colour_report(text, "4;0;")) replies.palette_black = colour;
  } else if (body[0] == '_' && text.starts_with('G')) {
    const std::size_t payload = text.find(';');
    const std::string_view keys = text.substr(1, payload - 1);
    if (payload != std::string_view::npos && text.substr(payload + 1) == "OK" &&
        (keys == "i=31" || keys.starts_with("i=31,"))) {
      replies.kitty_graphics = true;
    }
  }
}

}  // namespace

void take_display_replies(std::string& input, DisplayReplies& replies, std::string& keys) {
  std::string_view rest = input;
  while (!rest.empty()) {
    if (replies.finished) {
      keys.append(rest);
      rest = {};
      break;
    }
    const Sequence s = sequence_at(rest);
    if (s.length == 0) break;
    const std::string_view whole = rest.substr(0, s.length);
    if (s.kind == Kind::STRING) {
      take_string_reply(s.body, replies);
    } else if (s.kind == Kind::OTHER || !take_control_reply(s.body, replies)) {
      keys.append(whole);
    }
    rest.remove_prefix(s.length);
  }
  input = std::string(rest);
}

}  // namespace platform

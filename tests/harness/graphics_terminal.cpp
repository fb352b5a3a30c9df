/*
 * Models a terminal with cursor control, sixel pictures and kitty images, to check what a program
 * sends it. feed runs the bytes through a state machine, which hands characters to put, CSI
 * sequences to control and string commands to sixel or kitty. Text goes both into cells_, with its
 * exact characters, and into text_, a screen model used for painting. Unexpected input is recorded
 * by fault and feeding goes on. Row and column 0 mean an unknown cursor position, as after a sixel
 * picture, until an absolute move sets it. image finally stacks backgrounds, pictures and text.
 */
#include "harness/graphics_terminal.h"

#include <locale.h>
#include <png.h>
#include <sixel.h>
#include <wchar.h>

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <utility>

#include "platform/cp932.h"
#include "platform/image/screen_image.h"

namespace harness {
namespace {

using platform::SCREEN_COLUMNS;
using platform::SCREEN_ROWS;

// kitty draws images with a z below this under cells of a non-default
// background, and images with z from here to 0 between those and the text.
constexpr std::int64_t BELOW_BACKGROUNDS = -1073741824;
// The kitty protocol's limit for the payload of one chunk, counted in base64 characters.
constexpr std::size_t MAX_CHUNK = 4096;

// One imager, made on first use and shared by all the terminals of the process.
platform::ScreenImager& imager() {
  static platform::ScreenImager shared;
  return shared;
}

// The whole text must be a number: "-5" is read, while "", "+5" and "12x" give nothing.
std::optional<std::int64_t> number(std::string_view text) {
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Missing or unreadable parameters become 0: "5;7" gives 5 and 7, "1;" gives 1 and 0, and "" gives
// a single 0. The result is therefore never empty, and control may take its first element
// unchecked.
std::vector<int> parameters_of(std::string_view text) {
  std::vector<int> values;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t end = std::min(text.find(';', start), text.size());
    values.push_back(static_cast<int>(number(text.substr(start, end - start)).value_or(0)));
    start = end + 1;
  }
  return values;
}

// Collects six bits per character and emits a byte whenever eight are there. "TWE=" carries 19, 22
// and 4: after two characters 12 bits hold 'M' with four over, the third makes ten, which give
// 'a', and the last two bits are dropped. A character outside the alphabet fails the whole text.
std::optional<std::string> base64_decode(std::string_view text) {
  std::string out;
  unsigned bits = 0;
  int count = 0;
  for (char c : text) {
    int v = -1;
    if (c >= 'A' && c <= 'Z') v = c - 'A';
    if (c >= 'a' && c <= 'z') v = c - 'a' + 26;
    if (c >= '0' && c <= '9') v = c - '0' + 52;
    if (c == '+') v = 62;
    if (c == '/') v = 63;
    if (c == '=') continue;
    if (v < 0) return std::nullopt;
    // At most 12 bits are ever waiting; the mask drops those already emitted, so the value stays
    // small.
    bits = (bits << 6 | static_cast<unsigned>(v)) & 0xFFFFFFU;
    count += 6;
    if (count >= 8) {
      count -= 8;
      out.push_back(static_cast<char>((bits >> count) & 0xFFU));
    }
  }
  return out;
}

bool is_braille(char32_t code) {
  return code >= 0x2800 && code <= 0x28FF;
}

bool is_block(char32_t code) {
  return code >= 0x2580 && code <= 0x259F;
}

// A wide character, as a UTF-8 terminal's C library has it: the ambiguous
// ones are not.
bool is_wide(char32_t code) {
  // Made once and kept for the life of the process. uselocale changes the calling thread alone,
  // and the previous locale is put back, so the test's own locale does not matter.
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
  const locale_t previous = uselocale(utf8);
  const int width = ::wcwidth(static_cast<wchar_t>(code));
  uselocale(previous);
  return width == 2;
}

// For the screen model: a cursor move to the cell, then the rendition alone.
// (Appended piece by piece: GCC 12 warns wrongly about concatenated temporaries.)
std::string cell_prefix(int row, int column, int foreground, bool reverse) {
  // Row 3, column 5, foreground 31 and reverse give ESC[3;5H ESC[0;31;7m. A foreground outside 30
  // to 37 is left out, so the model then uses its default colour. The leading 0 makes each cell
  // independent of the one before.
  std::string s = "\x1b[";
  s.append(std::to_string(row)).append(";").append(std::to_string(column)).append("H\x1b[0");
  if (foreground >= 30 && foreground <= 37) s.append(";").append(std::to_string(foreground));
  if (reverse) s.append(";7");
  s.append("m");
  return s;
}

}  // namespace

GraphicsTerminal::GraphicsTerminal(platform::DotGeometry cell, platform::Rgb background,
                                   std::optional<platform::CellSize> terminal_cell,
                                   TerminalLayout layout)
    : cell_(cell),
      layout_{std::clamp(layout.rows, 1, SCREEN_ROWS),
              std::clamp(layout.columns, 1, SCREEN_COLUMNS), layout.ambiguous_wide},
      background_(background),
      pixels_(terminal_cell.value_or(platform::PixelSize{cell.cell_width, cell.cell_height})),
      drawn_(!terminal_cell) {
  // The arrays cover the full screen even when the layout is smaller, so indices are always
  // computed with SCREEN_COLUMNS. Sixel pixels are kept in the size of the cell drawn, not in that
  // of terminal_cell; when the latter is given, drawn_ is false and sixel pictures are checked but
  // not painted.
  const auto pixels = static_cast<std::size_t>(SCREEN_COLUMNS * cell.cell_width) *
                      static_cast<std::size_t>(SCREEN_ROWS * cell.cell_height);
  sixel_pixels_.resize(pixels);
  sixel_shown_.resize(pixels);
  cells_.resize(static_cast<std::size_t>(SCREEN_ROWS * SCREEN_COLUMNS));
}

// Adds to the list and returns, so one run can report several faults in the order they occurred.
void GraphicsTerminal::fault(std::string_view what, std::string_view detail) {
  std::string line(what);
  line.append(detail);
  faults_.push_back(std::move(line));
}

// The state, the collected bytes and a partial character are members, so a sequence may be split
// between calls at any byte.
void GraphicsTerminal::feed(std::string_view bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char b = bytes[i];
    switch (state_) {
      case State::TEXT:
        text_byte(bytes, i);
        break;
      case State::ESCAPE:
        // Text is the default after the byte following ESC; the branches that open a longer
        // sequence set their own state.
        state_ = State::TEXT;
        if (b == '[') {
          state_ = State::CSI;
          collected_.clear();
        } else if (b == '_' || b == 'P' || b == ']') {
          state_ = State::STRING;
          introducer_ = b;
          collected_.clear();
        } else if (b == '7') {
          // A position saved while unknown is 0, 0 and comes back as unknown.
          saved_ = {row_, column_};
        } else if (b == '8') {
          std::tie(row_, column_) = saved_;
        } else if (b != '\\') {  // a string terminator outside a string does nothing
          fault("unknown escape ESC ", std::string(1, b));
        }
        break;
      case State::CSI:
        // The bytes from 0x40 to 0x7E end a CSI sequence; those before them are collected as its
        // parameters.
        if (b >= 0x40 && b <= 0x7E) {
          state_ = State::TEXT;
          control(b, collected_);
        } else {
          collected_.push_back(b);
        }
        break;
      case State::STRING:
        if (b == '\x1b') {
          // This ESC may begin the terminator ESC \, which the next byte decides.
          state_ = State::STRING_ESCAPE;
        } else if (b == '\a' && introducer_ == ']') {
          // BEL ends the strings opened by ESC ] alone; in the others it is collected like any
          // other byte.
          state_ = State::TEXT;
          string_command(introducer_, collected_);
        } else {
          collected_.push_back(b);
        }
        break;
      case State::STRING_ESCAPE:
        if (b == '\\') {
          state_ = State::TEXT;
          string_command(introducer_, collected_);
        } else {
          fault("a string command cut by another escape");
          state_ = State::ESCAPE;
          --i;  // the byte after ESC again, as an escape
        }
        break;
    }
  }
}

void GraphicsTerminal::text_byte(std::string_view bytes, std::size_t& i) {
  const auto b = static_cast<std::uint8_t>(bytes[i]);
  // Control codes are looked for between characters only; once a character has begun, bytes go to
  // it until it is complete.
  if (pending_utf8_.empty()) {
    if (b == 0x1B) {
      state_ = State::ESCAPE;
      return;
    }
    if (b == '\r') {
      // Column 0 stays with row 0, so a carriage return does not make an unknown position look
      // known.
      column_ = row_ == 0 ? 0 : 1;
      return;
    }
    if (b == '\b') {
      column_ = std::max(1, column_ - 1);
      return;
    }
    if (b == '\a') {
      ++bells_;  // draws nothing
      return;
    }
    if (b == '\n') {
      if (row_ == 0) return;
      // Rows do not move when the screen would scroll; the scroll is counted instead. With 25
      // rows, a newline on row 25 leads to row 26, where put draws nothing, and further newlines
      // stay there and are counted too.
      if (row_ >= layout_.rows) ++scrolls_;
      row_ = std::min(row_ + 1, layout_.rows + 1);
      return;
    }
    if (b < 0x20 || b == 0x7F) {
      fault("control code ", std::to_string(b));
      return;
    }
  }
  pending_utf8_.push_back(static_cast<char>(b));
  // The first byte gives the length; an incomplete character waits in pending_utf8_ for the next
  // bytes or the next feed.
  const std::size_t length = platform::utf8_length(static_cast<std::uint8_t>(pending_utf8_[0]));
  if (length == 0) {
    fault("a byte that starts no UTF-8 character");
    pending_utf8_.clear();
  } else if (pending_utf8_.size() == length) {
    put(pending_utf8_);
    pending_utf8_.clear();
  }
}

// Places one character at the cursor. Text at an unknown position, without a form the program
// could have, or past the right edge is a fault and is not drawn. What is drawn updates the screen
// model first, then the cell record, then the sixel pixels it covers.
void GraphicsTerminal::put(std::string_view utf8) {
  if (row_ == 0 || column_ == 0) {
    fault("text where the cursor is not known: ", utf8);
    return;
  }
  if (row_ > layout_.rows) return;  // below the screen kept
  const char32_t code = platform::first_code_point(utf8);
  const std::string bytes = platform::utf8_to_cp932(utf8);
  // Braille and block elements are allowed although they may have no CP932 form; for other
  // characters an empty conversion is a fault.
  if (bytes.empty() && !is_braille(code) && !is_block(code)) {
    fault("no character of the program's: ", utf8);
    column_ = std::min(column_ + 1, layout_.columns);
    return;
  }
  const int columns = width(code, bytes.size());
  // A wide character on column 80 of 80 would end on column 81. It is dropped and the cursor
  // stays.
  if (column_ + columns - 1 > layout_.columns) {
    fault("text past the right edge");
    return;
  }
  // Reported, but the text is drawn all the same.
  if (wrapping_) fault("text while lines wrap: ", utf8);
  // The model takes CP932, where a character's bytes equal its columns. Where the terminal
  // differs, as with a two-byte character drawn one column wide, blanks of the real width go into
  // the model, so later columns stay aligned; cells_ still keeps the character.
  const bool program_character = !is_braille(code) && std::cmp_equal(bytes.size(), columns);
  std::string out = cell_prefix(row_, column_, program_character ? foreground_ : 0, reverse_);
  out.append(program_character ? bytes : std::string(static_cast<std::size_t>(columns), ' '));
  text_.feed(out);
  // Must come before the cells are overwritten, because break_wide tells the halves apart by their
  // old contents.
  break_wide(row_, column_);
  if (columns == 2) break_wide(row_, column_ + 1);
  // A blank looks the same in any foreground colour unless reversed.
  const int foreground = utf8 == " " && !reverse_ ? 0 : foreground_;
  at(row_, column_) = Cell{std::string(utf8), foreground, reverse_, black_, foreground_, false};
  // Empty text marks the right half of a wide character, which break_wide and row_text rely on.
  if (columns == 2)
    at(row_, column_ + 1) = Cell{"", foreground_, reverse_, black_, foreground_, false};
  // Text replaces the picture under it, so those sixel pixels must no longer show.
  for (int c = column_; c < column_ + columns; ++c) forget_sixel(row_, c);
  if (is_block(code)) {
    // The cells beside a block element are marked as possibly touched by it. Writing or erasing
    // such a cell stores a fresh record without the mark; stale_smears counts the marks that
    // outlive their block.
    if (column_ > 1) at(row_, column_ - 1).smeared = true;
    if (column_ + columns <= layout_.columns) at(row_, column_ + columns).smeared = true;
  }
  // The cursor stops on the last column instead of moving past it or wrapping.
  column_ = std::min(column_ + columns, layout_.columns);
}

// Braille and the program's single-byte characters take one column, wide
// characters two, the ambiguous others (its double-byte characters and block
// elements that are not wide) as the terminal draws them.
int GraphicsTerminal::width(char32_t code, std::size_t cp932_bytes) const {
  if (cp932_bytes == 1 || is_braille(code)) return 1;
  return is_wide(code) || layout_.ambiguous_wide ? 2 : 1;
}

GraphicsTerminal::Cell& GraphicsTerminal::at(int row, int column) {
  // Rows and columns count from 1 and are not checked here, so callers must keep them on the
  // screen.
  return cells_[static_cast<std::size_t>((row - 1) * SCREEN_COLUMNS + column - 1)];
}

const GraphicsTerminal::Cell& GraphicsTerminal::cell(int row, int column) const {
  return cells_[static_cast<std::size_t>((row - 1) * SCREEN_COLUMNS + column - 1)];
}

// The cell is about to be written or erased: the other half of a wide
// character there goes blank.
void GraphicsTerminal::break_wide(int row, int column) {
  Cell* other = nullptr;
  // Empty text means this cell is a right half, so its left neighbour loses its character. In the
  // opposite case an empty right neighbour shows that this cell is a left half. The cell itself is
  // left to the caller, which overwrites it.
  if (at(row, column).text.empty() && column > 1) other = &at(row, column - 1);
  if (!at(row, column).text.empty() && column < layout_.columns &&
      at(row, column + 1).text.empty()) {
    other = &at(row, column + 1);
  }
  if (other == nullptr) return;
  other->text.assign(1, ' ');
  other->foreground = 0;
  other->reverse = false;
}

std::string GraphicsTerminal::row_text(int row) const {
  std::string s;
  // A wide character is added once, since its right half is empty; positions in the string are
  // therefore not columns.
  for (int c = 1; c <= layout_.columns; ++c) s += cell(row, c).text;
  return s;
}

int GraphicsTerminal::stale_smears() const {
  auto block = [&](int row, int column) {
    return column >= 1 && column <= layout_.columns &&
           is_block(platform::first_code_point(cell(row, column).text));
  };
  int n = 0;
  for (int r = 1; r <= layout_.rows; ++r) {
    for (int c = 1; c <= layout_.columns; ++c) {
      // Counts a marked cell when neither neighbour holds a block element any more, that is, when
      // the block went but the cell beside it was not redrawn.
      n += cell(r, c).smeared && !block(r, c - 1) && !block(r, c + 1);
    }
  }
  return n;
}

// Describes the first cell, in reading order, whose text, colour, reverse or black background
// differs, followed by both rows; empty when none does. Smear marks are not compared. The loops
// use this terminal's layout for both.
std::string GraphicsTerminal::difference(const GraphicsTerminal& other) const {
  auto shown = [](const Cell& c) {
    return "\"" + c.text + "\" " + std::to_string(c.foreground) + (c.reverse ? "R" : "") +
           (c.black ? "B" : "");
  };
  for (int r = 1; r <= layout_.rows; ++r) {
    for (int c = 1; c <= layout_.columns; ++c) {
      const Cell &a = cell(r, c), &b = other.cell(r, c);
      if (a.text == b.text && a.foreground == b.foreground && a.reverse == b.reverse &&
          a.black == b.black) {
        continue;
      }
      return "row " + std::to_string(r) + " column " + std::to_string(c) + ": " + shown(a) +
             " vs " + shown(b) + "\n" + row_text(r) + "\n" + other.row_text(r);
    }
  }
  return "";
}

bool GraphicsTerminal::painted(int row, int column) const {
  const Cell& c = cell(row, column);
  // A blank cell, a space or the empty braille pattern, shows no strokes and needs the black
  // background alone; other text must have an explicit colour as well.
  const bool blank = c.text == " " || c.text == "\u2800";
  return c.black && (blank || c.foreground != 0);
}

void GraphicsTerminal::control(char final_byte, const std::string& parameters) {
  // Private modes are handled before the numeric parameters are parsed. "?2026" may be set and
  // reset without any effect here.
  if (!parameters.empty() && parameters[0] == '?') {
    const bool set = final_byte == 'h';
    if (!set && final_byte != 'l') {
      fault("unknown mode ", parameters + final_byte);
    } else if (parameters == "?25") {
      cursor_visible_ = set;
    } else if (parameters == "?7") {
      wrapping_ = set;
    } else if (parameters != "?2026") {
      fault("unknown mode ", parameters + final_byte);
    }
    return;
  }
  const std::vector<int> p = parameters_of(parameters);
  const int first = p[0];
  // A missing or zero parameter counts as 1, so ESC[A and ESC[0A both move up one row. Erases look
  // at first instead, where 0 has a meaning of its own.
  const int count = std::max(first, 1);
  // G is included although it sets an absolute column, because it leaves the row as it is and so
  // needs a known one.
  const bool relative = final_byte == 'A' || final_byte == 'B' || final_byte == 'C' ||
                        final_byte == 'D' || final_byte == 'G';
  if (relative && row_ == 0) {
    fault("a relative cursor move where the cursor is not known");
    return;
  }
  switch (final_byte) {
    case 'H':
    case 'f': {
      const int column = p.size() > 1 ? std::max(p[1], 1) : 1;
      // A target off the screen is a fault, but the move is still made to the nearest cell: with
      // 25 rows, "30;5" ends on row 25, column 5.
      if (count > layout_.rows || column > layout_.columns) {
        fault("a cursor move off the screen: ", parameters + final_byte);
      }
      row_ = std::min(count, layout_.rows);
      column_ = std::min(column, layout_.columns);
      break;
    }
    case 'A':
      row_ = std::max(row_ - count, 1);
      break;
    case 'B':
      row_ = std::min(row_ + count, layout_.rows);
      break;
    case 'C':
      column_ = std::min(column_ + count, layout_.columns);
      break;
    case 'D':
      column_ = std::max(column_ - count, 1);
      break;
    case 'G':
      if (count > layout_.columns) fault("a cursor move off the screen: ", parameters + final_byte);
      column_ = std::min(count, layout_.columns);
      break;
    case 'J':
      if (first == 2) {
        clear();
      } else if (first == 0 && row_ != 0) {  // below the screen nothing is kept to erase
        // Erases from the cursor to the end of its row, then the rows below in full.
        for (int r = row_; r <= layout_.rows; ++r) {
          erase_cells(r, r == row_ ? column_ : 1, layout_.columns);
        }
      } else {
        fault("unknown erase J ", parameters);
      }
      break;
    case 'K':
      if (row_ == 0 || row_ > layout_.rows || first > 2) {
        fault("unknown erase K ", parameters);
      } else {
        // With the cursor on column 10 of 80, parameter 0 erases columns 10 to 80, 1 erases 1 to
        // 10, and 2 erases 1 to 80.
        erase_cells(row_, first == 0 ? column_ : 1, first == 1 ? column_ : layout_.columns);
      }
      break;
    case 'X':
      if (row_ == 0 || row_ > layout_.rows) {
        fault("an erase where the cursor is not known");
      } else {
        // Stops at the right edge: a count of 5 on column 78 of 80 erases three cells. The cursor
        // does not move.
        erase_cells(row_, column_, std::min(column_ + count - 1, layout_.columns));
      }
      break;
    case 'm':
      rendition(parameters);
      break;
    default:
      fault("unknown control ", parameters + final_byte);
  }
}

void GraphicsTerminal::rendition(const std::string& parameters) {
  // Applied from left to right, so "0;7" resets and then reverses. An empty sequence parses as a
  // single 0 and is a reset.
  for (int v : parameters_of(parameters)) {
    if (v == 0) {
      foreground_ = 0;
      reverse_ = false;
      black_ = false;
    } else if (v == 40 || v == 49) {
      // Black is the one background kept; 49 goes back to the terminal's default, and other
      // backgrounds are faults.
      black_ = v == 40;
    } else if (v == 7 || v == 27) {
      reverse_ = v == 7;
    } else if ((v >= 30 && v <= 37) || (v >= 90 && v <= 97)) {
      foreground_ = v;
    } else if (v == 39) {
      foreground_ = 0;
    } else {
      fault("unknown rendition ", std::to_string(v));
    }
  }
}

// Blanks the columns first to last, both included. The erased cells keep the current black
// background, as a terminal erases in the background colour in force, while reverse and the
// visible foreground are dropped.
void GraphicsTerminal::erase_cells(int row, int first, int last) {
  for (int c = first; c <= last; ++c) {
    std::string out = cell_prefix(row, c, 0, false);
    out.append(" ");
    text_.feed(out);
    forget_sixel(row, c);
    // Before the cell is replaced, so that erasing one half of a wide character also blanks the
    // half outside the range.
    break_wide(row, c);
    at(row, c) = Cell{" ", 0, false, black_, foreground_, false};
  }
}

// Takes kitty images and their placements away along with the text and sixel pixels, so an image
// has to be sent again before it can be placed. The cursor and the rendition stay.
void GraphicsTerminal::clear() {
  text_.feed("\x1b[2J");
  std::fill(cells_.begin(), cells_.end(), Cell{" ", 0, false, black_, foreground_, false});
  std::fill(sixel_shown_.begin(), sixel_shown_.end(), false);
  images_.clear();
  placements_.clear();
}

void GraphicsTerminal::forget_sixel(int row, int column) {
  const int width = SCREEN_COLUMNS * cell_.cell_width;
  // The cell's pixels: with cells of 8 x 16, row 2 and column 3 cover y 16 to 31 and x 16 to 23.
  // The colours stay stored; clearing the flag is enough to hide them.
  for (int y = (row - 1) * cell_.cell_height; y < row * cell_.cell_height; ++y) {
    for (int x = (column - 1) * cell_.cell_width; x < column * cell_.cell_width; ++x) {
      sixel_shown_[static_cast<std::size_t>(y * width + x)] = false;
    }
  }
}

bool GraphicsTerminal::picture_in(int row, int column) const {
  const int width = SCREEN_COLUMNS * cell_.cell_width;
  for (int y = (row - 1) * cell_.cell_height; y < row * cell_.cell_height; ++y) {
    for (int x = (column - 1) * cell_.cell_width; x < column * cell_.cell_width; ++x) {
      // A single visible pixel is enough.
      if (sixel_shown_[static_cast<std::size_t>(y * width + x)]) return true;
    }
  }
  return false;
}

void GraphicsTerminal::string_command(char introducer, const std::string& body) {
  ++string_commands_;
  // The chunks of one image must follow each other directly. The interruption is recorded and the
  // image stays open for its next chunk.
  if (chunking_ && !(introducer == '_' && body.starts_with('G'))) {
    fault("another command between the chunks of a kitty image");
  }
  // A DCS string is a sixel picture when only digits and semicolons stand before its first q:
  // "0;1q" starts one, "$q" does not.
  if (introducer == '_' && body.starts_with('G')) {
    kitty(body.substr(1));
  } else if (introducer == 'P' && body.find('q') != std::string::npos &&
             body.find_first_not_of("0123456789;") == body.find('q')) {
    sixel(body);
  } else {
    fault(introducer == 'P' ? "unknown DCS " : "unknown string command ",
          std::string_view(body).substr(0, 20));
  }
}

void GraphicsTerminal::sixel(const std::string& body) {
  // feed stripped the introducer and the terminator; the decoder gets the complete sequence again.
  std::string bytes = "\x1bP";
  bytes.append(body).append("\x1b\\");
  unsigned char* indices = nullptr;
  unsigned char* palette = nullptr;
  int width = 0, height = 0, colours = 0;
  const SIXELSTATUS status = sixel_decode_raw(reinterpret_cast<unsigned char*>(bytes.data()),
                                              static_cast<int>(bytes.size()), &indices, &width,
                                              &height, &palette, &colours, nullptr);
  if (SIXEL_FAILED(status)) {
    fault("a sixel picture that does not decode");
  } else if (row_ == 0) {
    fault("a sixel picture where the cursor is not known");
  } else {
    ++sixel_pictures_;
    const platform::CellSpan across = pixels_.width;
    const platform::CellSpan down = pixels_.height;
    // The picture has to end above the last row. With 25 rows of 16 pixels that row begins at
    // pixel 384, so a picture from row 1 may be at most 384 pixels high.
    if (down.edge(row_ - 1) + height > down.edge(layout_.rows - 1)) {
      fault("a sixel picture on the last row, which scrolls the screen");
    }
    // Konsole resets the cells a picture covers in part, its last six-pixel
    // band taken whole. The program's pictures span the screen's width.
    const int bottom = down.edge(row_ - 1) + (height + 5) / 6 * 6;
    // Looks for the first row whose lower edge reaches the bottom; a picture that ends on a cell
    // boundary meets that edge exactly.
    int row = row_;
    while (row < layout_.rows && down.edge(row) < bottom) ++row;
    if (down.edge(row) != bottom ||
        across.edge(column_ - 1) + width != across.edge(layout_.columns)) {
      fault("a sixel picture that ends inside a cell, ",
            std::to_string(width) + " x " + std::to_string(height) + " pixels");
    }
  }
  // Painted only when the terminal's cell is the drawn one, as the pixel positions would not fit
  // otherwise. What lies beyond the screen is cut off.
  if (SIXEL_SUCCEEDED(status) && row_ != 0 && drawn_) {
    const int left = (column_ - 1) * cell_.cell_width;
    const int top = (row_ - 1) * cell_.cell_height;
    const int screen_width = SCREEN_COLUMNS * cell_.cell_width;
    const int screen_height = SCREEN_ROWS * cell_.cell_height;
    for (int y = 0; y < height && top + y < screen_height; ++y) {
      for (int x = 0; x < width && left + x < screen_width; ++x) {
        // indices holds one colour number per pixel, and palette three bytes for each colour.
        const unsigned char* c = palette + 3 * indices[y * width + x];
        const auto at = static_cast<std::size_t>((top + y) * screen_width + left + x);
        sixel_pixels_[at] = {c[0], c[1], c[2]};
        sixel_shown_[at] = true;
      }
    }
  }
  // The decoder allocates both buffers and the caller owns them; after a failed decode they may
  // still be null, which free accepts.
  free(indices);
  free(palette);
  row_ = column_ = 0;  // terminals leave the cursor in different places
}

// Parses one kitty command, single-letter keys before the semicolon and payload after it, and
// joins chunks. In "a=T,f=100,m=1;AAAA" the m=1 announces more, so keys and payload are held until
// a chunk without it arrives; then kitty_command runs once with the first chunk's keys and the
// whole payload.
void GraphicsTerminal::kitty(const std::string& body) {
  const std::size_t semicolon = std::min(body.find(';'), body.size());
  Keys keys;
  std::string_view rest(body.data(), semicolon);
  while (!rest.empty()) {
    const std::size_t comma = std::min(rest.find(','), rest.size());
    const std::string_view pair = rest.substr(0, comma);
    if (pair.size() < 2 || pair[1] != '=') {
      fault("a kitty key without a value: ", pair);
    } else {
      keys[pair[0]] = std::string(pair.substr(2));
    }
    // After the last pair there is no comma to skip, so the step is limited to what is left.
    rest.remove_prefix(std::min(comma + 1, rest.size()));
  }
  const std::string payload = semicolon < body.size() ? body.substr(semicolon + 1) : "";
  const bool more = keys.count('m') != 0 && keys['m'] == "1";
  if (payload.size() > MAX_CHUNK) fault("a kitty chunk of more than 4096 bytes");
  // Base64 works in groups of four characters, so a chunk that is not the last must not split one.
  if (more && payload.size() % 4 != 0) fault("a kitty chunk not a multiple of 4 bytes");
  if (chunking_) {
    for (const auto& [key, value] : keys) {
      // The first chunk described the image; later ones may repeat only m and q.
      if (key != 'm' && key != 'q') fault("a kitty key on a later chunk: ", std::string(1, key));
    }
    chunk_payload_ += payload;
  } else {
    chunk_keys_ = keys;
    chunk_payload_ = payload;
  }
  chunking_ = more;
  if (!more) kitty_command(chunk_keys_, chunk_payload_);
}

void GraphicsTerminal::kitty_command(const Keys& keys, const std::string& payload) {
  // An absent key takes the given default, which follows the protocol: a=t to transmit, f=32 for
  // raw pixels, t=d for data in the command itself.
  auto key = [&](char k, const char* otherwise) {
    const auto found = keys.find(k);
    return found == keys.end() ? std::string(otherwise) : found->second;
  };
  auto integer = [&](char k) {
    // An absent key reads as 0, which draw takes as "not given" for sizes.
    const std::optional<std::int64_t> v = number(key(k, "0"));
    if (!v) fault("a kitty key that is no number: ", std::string(1, k));
    return v.value_or(0);
  };
  const std::string action = key('a', "t");
  const auto id = static_cast<std::uint32_t>(integer('i'));
  if (action == "t" || action == "T") {
    // The default format is raw pixels, so a PNG has to say f=100 explicitly. Files, shared memory
    // and compressed data are refused.
    if (key('f', "32") != "100" || key('t', "d") != "d" || keys.count('o') != 0) {
      fault("a kitty image other than a direct PNG");
      return;
    }
    const std::optional<std::string> png = base64_decode(payload);
    png_image reader{};
    reader.version = PNG_IMAGE_VERSION;
    Image image;
    if (!png || !png_image_begin_read_from_memory(&reader, png->data(), png->size())) {
      fault("a kitty image that is no PNG");
      return;
    }
    // Set before the buffer is sized, because PNG_IMAGE_SIZE depends on the format: four bytes per
    // pixel here.
    reader.format = PNG_FORMAT_RGBA;
    image.width = static_cast<int>(reader.width);
    image.height = static_cast<int>(reader.height);
    image.rgba.resize(PNG_IMAGE_SIZE(reader));
    if (!png_image_finish_read(&reader, nullptr, image.rgba.data(), 0, nullptr)) {
      fault("a kitty PNG that does not decode");
      png_image_free(&reader);
      return;
    }
    // Sending an image again under the same id removes what was shown of the old one.
    std::erase_if(placements_, [&](const Placement& p) { return p.image == id; });
    images_[id] = std::move(image);
    // "t" only stores the image; "T" goes on to place it below.
    if (action == "t") return;
  } else if (action == "d") {
    // Small letters remove placements and keep the image data; capitals drop the data too. "a"
    // means all of them, "i" those of the given id.
    const std::string what = key('d', "a");
    std::erase_if(placements_,
                  [&](const Placement& p) { return what == "a" || what == "A" || p.image == id; });
    if (what == "A") images_.clear();
    if (what == "I") images_.erase(id);
    if (what != "a" && what != "A" && what != "i" && what != "I") fault("kitty delete d=", what);
    return;
  } else if (action != "p") {
    fault("kitty action a=", action);
    return;
  }
  // Keeps the rule draw needs: each placement added refers to a stored image and a known cell.
  if (images_.count(id) == 0 || row_ == 0) {
    fault("a kitty placement of no image or where the cursor is not known");
    return;
  }
  const Placement p{id,
                    row_,
                    column_,
                    static_cast<int>(integer('c')),
                    static_cast<int>(integer('r')),
                    static_cast<int>(integer('x')),
                    static_cast<int>(integer('y')),
                    static_cast<int>(integer('w')),
                    static_cast<int>(integer('h')),
                    integer('z')};
  placements_.push_back(p);
  // C=1 asks for the cursor to stay; otherwise its place counts as unknown.
  if (key('C', "0") != "1") row_ = column_ = 0;  // kitty moves the cursor past the image
}

// Scales the chosen part of the image to the placement's cells and blends it over what is already
// in out. Columns or rows of 0 keep the source's own size in pixels, and a source width or height
// of 0 means up to the image's edge.
void GraphicsTerminal::draw(platform::RgbImage& out, const Placement& p) const {
  const Image& image = images_.at(p.image);
  const int x0 = std::clamp(p.x, 0, image.width);
  const int y0 = std::clamp(p.y, 0, image.height);
  const int source_width = p.width > 0 ? std::min(p.width, image.width - x0) : image.width - x0;
  const int source_height =
      p.height > 0 ? std::min(p.height, image.height - y0) : image.height - y0;
  if (source_width <= 0 || source_height <= 0) return;
  const int width = p.columns > 0 ? p.columns * cell_.cell_width : source_width;
  const int height = p.rows > 0 ? p.rows * cell_.cell_height : source_height;
  const int left = (p.column - 1) * cell_.cell_width;
  const int top = (p.row - 1) * cell_.cell_height;
  for (int y = 0; y < height; ++y) {
    // Takes the source row under the middle of the target row. Scaling 10 rows to 20, y = 0 gives
    // 10 / 40 = 0 and y = 19 gives 390 / 40 = 9, so the result stays below source_height.
    const int sy = y0 + (2 * y + 1) * source_height / (2 * height);
    for (int x = 0; x < width; ++x) {
      const int sx = x0 + (2 * x + 1) * source_width / (2 * width);
      const std::uint8_t* s =
          &image.rgba[4 * (static_cast<std::size_t>(sy) * static_cast<std::size_t>(image.width) +
                           static_cast<std::size_t>(sx))];
      const platform::Rgb under = out.at(left + x, top + y);
      auto mix = [&](std::uint8_t over, std::uint8_t below) {
        // Blends by alpha, and the 127 rounds to nearest: 255 over 0 at alpha 128 gives 32767 /
        // 255 = 128.
        return static_cast<std::uint8_t>((over * s[3] + below * (255 - s[3]) + 127) / 255);
      };
      out.set(left + x, top + y,
              {mix(s[0], under.red), mix(s[1], under.green), mix(s[2], under.blue)});
    }
  }
}

// The cells' own backgrounds: black, or a reversed cell's text colour.
void GraphicsTerminal::draw_cells(platform::RgbImage& out) const {
  for (int row = 1; row <= SCREEN_ROWS; ++row) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
      // Reverse comes from the screen model, black from cells_, because cell_prefix passes no
      // background to the model. A cell with both takes the reverse colour.
      const platform::Attributes& a = text_.cell(row, column).attributes;
      const bool black = cell(row, column).black;
      if (!a.reverse && !black) continue;
      const platform::Rgb colour =
          a.reverse ? platform::text_colour(platform::ImageStyle::SCREEN, a) : platform::Rgb{};
      for (int y = (row - 1) * cell_.cell_height; y < row * cell_.cell_height; ++y) {
        for (int x = (column - 1) * cell_.cell_width; x < column * cell_.cell_width; ++x) {
          out.set(x, y, colour);
        }
      }
    }
  }
}

// The text's strokes (a reversed cell's fill is its background, drawn
// before), then the braille dots in their colours.
std::optional<platform::ImageError> GraphicsTerminal::draw_text(platform::RgbImage& out) {
  // The imager paints on a copy, which is then merged pixel by pixel, so that its fills can be
  // told from its strokes.
  platform::RgbImage texted = out;
  if (std::optional<platform::ImageError> error =
          imager().paint_over(texted, text_, cell_, platform::ImageStyle::SCREEN)) {
    return error;
  }
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      const platform::Attributes& a =
          text_.cell(y / cell_.cell_height + 1, x / cell_.cell_width + 1).attributes;
      const platform::Rgb t = texted.at(x, y);
      // A reversed cell's fill has the text's colour. Copying it would cover the pictures that lie
      // between the backgrounds and the text.
      if (a.reverse && t == platform::text_colour(platform::ImageStyle::SCREEN, a)) continue;
      out.set(x, y, t);
    }
  }
  for (int row = 1; row <= SCREEN_ROWS; ++row) {
    for (int column = 1; column <= SCREEN_COLUMNS; ++column) {
      const Cell& c = cell(row, column);
      const char32_t code = platform::first_code_point(c.text);
      if (!is_braille(code)) continue;
      // The low byte holds one bit per dot, dot 1 lowest: U+2847 gives 0x47, bits 0, 1, 2 and 6,
      // which are dots 1, 2, 3 and 7, the whole left side.
      const auto pattern = static_cast<std::uint8_t>(code - 0x2800);
      // White stands for a foreground that matches no palette entry, such as the default 0.
      platform::Rgb colour{255, 255, 255};
      for (std::uint8_t index = 0; index < 16; ++index) {
        if (platform::palette_foreground(index) == c.foreground) {
          colour = platform::graphics_colour(platform::ImageStyle::SCREEN, index);
        }
      }
      // Dots 1 to 3 and 7 down the left, 4 to 6 and 8 down the right.
      constexpr int DOT_COLUMN[8] = {0, 0, 0, 1, 1, 1, 0, 1};
      constexpr int DOT_ROW[8] = {0, 1, 2, 0, 1, 2, 3, 3};
      for (int bit = 0; bit < 8; ++bit) {
        if ((pattern >> bit & 1) == 0) continue;
        // Each dot fills its share of a grid two wide and four high. In a cell of 8 x 16, bit 4 is
        // column 1, row 1: four pixels right, four down, 4 x 4 in size.
        const int left = (column - 1) * cell_.cell_width + DOT_COLUMN[bit] * cell_.cell_width / 2;
        const int top = (row - 1) * cell_.cell_height + DOT_ROW[bit] * cell_.cell_height / 4;
        for (int y = top; y < top + cell_.cell_height / 4; ++y) {
          for (int x = left; x < left + cell_.cell_width / 2; ++x) out.set(x, y, colour);
        }
      }
    }
  }
  return std::nullopt;
}

// Paints from back to front, and the order of the steps is what decides which layer hides another.
platform::ImageResult GraphicsTerminal::image() {
  const int width = SCREEN_COLUMNS * cell_.cell_width;
  const int height = SCREEN_ROWS * cell_.cell_height;
  platform::RgbImage out = platform::RgbImage::blank(width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) out.set(x, y, background_);
  }
  std::vector<Placement> order = placements_;
  // A stable sort of a copy: placements with equal z keep the order they were made in, the later
  // one on top.
  std::stable_sort(order.begin(), order.end(),
                   [](const Placement& a, const Placement& b) { return a.z < b.z; });
  for (const Placement& p : order) {
    if (p.z < BELOW_BACKGROUNDS) draw(out, p);
  }
  draw_cells(out);
  for (const Placement& p : order) {
    if (p.z >= BELOW_BACKGROUNDS && p.z < 0) draw(out, p);
  }
  // A failure to paint the text gives an empty image with the error, not a half-finished picture.
  if (std::optional<platform::ImageError> error = draw_text(out)) return {{}, std::move(error)};
  // Sixel pixels may go over the text because text written after a picture has already cleared
  // their flags; what is still marked is newer than the text there.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto at = static_cast<std::size_t>(y * width + x);
      if (sixel_shown_[at]) out.set(x, y, sixel_pixels_[at]);
    }
  }
  // Images with z of 0 or more cover text and sixel pictures alike, so they come last.
  for (const Placement& p : order) {
    if (p.z >= 0) draw(out, p);
  }
  return {std::move(out), std::nullopt};
}

}  // namespace harness

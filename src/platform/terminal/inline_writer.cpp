/*
 * Reads the program's output a byte at a time and appends what the terminal should get. The state,
 * a waiting lead byte and the parameters outlast each call, so a write may end inside a character
 * or sequence. Finished sequences are translated or passed on, and the clear sets a flag that
 * silences all but bells.
 */
#include "platform/terminal/inline_writer.h"

#include "platform/cp932.h"

namespace platform {
namespace {

constexpr std::size_t MAX_PARAMETERS = 32;

}  // namespace

void InlineWriter::write(std::string_view bytes, std::string& out) {
  for (char ch : bytes) {
    if (cleared_) {
      if (ch == '\a') out.push_back(ch);  // no byte of a character or sequence is 7
      continue;
    }
    const auto b = static_cast<std::uint8_t>(ch);
    switch (state_) {
      case State::ESCAPE:
        state_ = b == '[' ? State::CONTROL_SEQUENCE : State::TEXT;
        if (state_ == State::TEXT) {
          out.push_back('\x1b');
          out.push_back(ch);
        }
        parameters_.clear();
        continue;
      case State::CONTROL_SEQUENCE:
        if (b >= 0x40 && b <= 0x7E) {
          state_ = State::TEXT;
          control_sequence(ch, out);
        } else if (parameters_.size() < MAX_PARAMETERS) {
          parameters_.push_back(ch);
        }
        continue;
      case State::TEXT:
        break;
    }
    // Comes before the control and lead tests, since a trail byte can look like ASCII: 94 4E is
    // one character, not a lead and an N.
    if (pending_lead_ >= 0) {
      out += glyphs_.double_byte(static_cast<std::uint8_t>(pending_lead_), b).text;
      pending_lead_ = -1;
    } else if (b == 0x1B) {
      state_ = State::ESCAPE;
    } else if (b < 0x20) {
      out.push_back(ch);  // CR, LF, BS, BEL act as they are
    } else if (is_lead_byte(b)) {
      pending_lead_ = b;
    } else {
      out += glyphs_.single(b);
    }
  }
}

void InlineWriter::control_sequence(char final_byte, std::string& out) {
  if (final_byte == 'J' && parameters_ == "2") {
    // Takes effect at the next byte, even within the same write.
    cleared_ = true;
  } else if (final_byte == 'v' && (parameters_ == "0" || parameters_ == "1")) {
    out += parameters_ == "0" ? "\x1b[?25h" : "\x1b[?25l";
  } else {
    out += "\x1b[" + parameters_ + final_byte;
  }
}

}  // namespace platform

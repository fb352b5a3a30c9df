#include "platform/terminal/key_decoder.h"

#include <string_view>
#include <utility>

#include "platform/cp932.h"

namespace platform {
namespace {

constexpr std::uint8_t ESC = 27;
constexpr std::uint8_t BEL = 7;
// Longest parameter text kept; longer sequences are still read to their end.
constexpr std::size_t MAX_PARAMETERS = 64;
// Longest reply string kept, and the most replies kept between two takes.
constexpr std::size_t MAX_STRING = 256;
constexpr std::size_t MAX_REPLIES = 64;

// Whether `byte` can follow the bytes of a UTF-8 character begun: the
// second byte's range depends on the first, so that overlong forms,
// surrogates and code points past U+10FFFF are invalid at once.
bool continues(std::string_view begun, std::uint8_t byte) {
  std::uint8_t low = 0x80;
  std::uint8_t high = 0xBF;
  if (begun.size() == 1) {
    const auto lead = static_cast<std::uint8_t>(begun[0]);
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  return byte >= low && byte <= high;
}

std::optional<std::uint8_t> arrow(std::uint8_t final_byte) {
  switch (final_byte) {
    case 'A':
      return KEY_UP;
    case 'B':
      return KEY_DOWN;
    case 'C':
      return KEY_RIGHT;
    case 'D':
      return KEY_LEFT;
    default:
      return std::nullopt;
  }
}

}  // namespace

void KeyDecoder::feed(std::uint8_t byte) {
  switch (state_) {
    case State::GROUND:
      ground(byte);
      return;
    case State::ESCAPE:
      escape(byte);
      return;
    case State::CONTROL_SEQUENCE:
      if (byte >= 0x40 && byte <= 0x7E) {
        finish_sequence(byte);
      } else if (byte >= 0x20 && byte <= 0x3F) {
        if (pending_.size() < MAX_PARAMETERS) pending_.push_back(static_cast<char>(byte));
      } else {  // not part of any sequence: the sequence is cut off and dropped
        state_ = State::GROUND;
        ground(byte);
      }
      return;
    case State::STRING:
      string(byte);
      return;
    case State::STRING_ESCAPE:
      if (byte == '\\') {  // the string terminator
        state_ = State::GROUND;
        keep_string();
      } else {  // the string is cut off; the ESC begins something new
        state_ = State::ESCAPE;
        escape(byte);
      }
      return;
    case State::UTF8:
      if (continues(pending_, byte)) {
        pending_.push_back(static_cast<char>(byte));
        if (pending_.size() == utf8_length_) finish_character();
      } else {  // an invalid character is nothing; the byte is read anew
        state_ = State::GROUND;
        ground(byte);
      }
      return;
  }
}

void KeyDecoder::escape(std::uint8_t byte) {
  if (byte == '[' || byte == 'O') {
    state_ = State::CONTROL_SEQUENCE;
    single_shift_ = byte == 'O';
    pending_.clear();
  } else if (std::string_view("P]_^X").find(static_cast<char>(byte)) != std::string_view::npos) {
    state_ = State::STRING;  // DCS, OSC, APC, PM, SOS
    introducer_ = static_cast<char>(byte);
    string_.clear();
    string_cut_ = false;
  } else {
    keys_.push_back(ESC);
    state_ = State::GROUND;
    ground(byte);
  }
}

// Inside a string: everything up to ESC \ or BEL is dropped, however late
// the terminator comes. Replies hold no other control codes, so one (Enter,
// Ctrl-C) ends the string and is a key.
void KeyDecoder::string(std::uint8_t byte) {
  if (byte == ESC) {
    state_ = State::STRING_ESCAPE;
  } else if (byte == BEL) {
    state_ = State::GROUND;
    keep_string();
  } else if (byte < 0x20) {
    state_ = State::GROUND;
    ground(byte);
  } else if (keeping_ && string_.size() < MAX_STRING) {
    string_.push_back(static_cast<char>(byte));
  } else {
    string_cut_ = true;
  }
}

// The string just ended, as ESC, its introducer, its contents and ST.
void KeyDecoder::keep_string() {
  if (!keeping_ || string_cut_) return;
  std::string reply(2, ESC);
  reply[1] = introducer_;
  reply.append(string_).append("\x1b\\");
  keep(std::move(reply));
}

void KeyDecoder::keep(std::string reply) {
  if (keeping_ && replies_.size() < MAX_REPLIES) replies_.push_back(std::move(reply));
}

void KeyDecoder::keep_replies(bool on) {
  keeping_ = on;
  if (!on) replies_.clear();
}

std::vector<std::string> KeyDecoder::take_replies() {
  return std::exchange(replies_, {});
}

void KeyDecoder::ground(std::uint8_t byte) {
  if (byte == ESC) {
    state_ = State::ESCAPE;
  } else if (byte == '\n') {
    keys_.push_back('\r');
  } else if (byte == 127) {
    keys_.push_back('\b');
  } else if (byte < 0x80 || !utf8_input_) {
    keys_.push_back(byte);
  } else if (const std::size_t length = utf8_length(byte); length != 0) {
    state_ = State::UTF8;
    utf8_length_ = length;
    pending_.assign(1, static_cast<char>(byte));
  }
}

void KeyDecoder::finish_sequence(std::uint8_t final_byte) {
  state_ = State::GROUND;
  if (!single_shift_ && !pending_.empty() && final_byte == expected_final_) expected_final_ = 0;
  if (pending_.empty()) {
    if (const auto key = arrow(final_byte)) keys_.push_back(*key);
    return;
  }
  if (single_shift_) return;
  if (pending_ == "3" && final_byte == '~') {
    keys_.push_back(127);  // Delete
    return;
  }
  if (final_byte == 't' || final_byte == 'S') {
    std::string reply = "\x1b[" + pending_ + static_cast<char>(final_byte);
    std::string not_replies;
    take_display_replies(reply, sizes_, not_replies);
  } else if (final_byte == 'c' && pending_.starts_with('?')) {
    device_attributes_ = true;
  }
  // A sequence longer than what is kept of it is no reply; none is copied
  // while replies are not kept (every key sequence comes here).
  if (keeping_ && pending_.size() < MAX_PARAMETERS) {
    keep("\x1b[" + pending_ + static_cast<char>(final_byte));
  }
}

DisplayReplies KeyDecoder::take_sizes() {
  return std::exchange(sizes_, DisplayReplies{});
}

bool KeyDecoder::take_device_attributes() {
  return std::exchange(device_attributes_, false);
}

void KeyDecoder::finish_character() {
  state_ = State::GROUND;
  for (char b : utf8_to_cp932(pending_)) keys_.push_back(static_cast<std::uint8_t>(b));
}

bool KeyDecoder::waiting() const {
  return state_ == State::ESCAPE || state_ == State::UTF8;
}

void KeyDecoder::expire() {
  if (!waiting()) return;
  if (state_ == State::ESCAPE) keys_.push_back(ESC);
  state_ = State::GROUND;
}

std::optional<std::uint8_t> KeyDecoder::next() {
  if (keys_.empty()) return std::nullopt;
  const std::uint8_t key = keys_.front();
  keys_.pop_front();
  return key;
}

}  // namespace platform

// Turns the bytes a terminal (or a pipe) sends for keys into the key bytes the
// program polls: line ends, Backspace, Delete and the arrow keys mapped, every
// other escape sequence dropped whole (the terminal's late replies too:
// control sequences and DCS, OSC, APC strings, however late their bytes
// come), UTF-8 text converted to CP932.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/terminal/asking/display_replies.h"

namespace platform {

// Key bytes of the arrow keys.
inline constexpr std::uint8_t KEY_UP = 30;
inline constexpr std::uint8_t KEY_DOWN = 31;
inline constexpr std::uint8_t KEY_RIGHT = 28;
inline constexpr std::uint8_t KEY_LEFT = 29;

class KeyDecoder {
 public:
  // With utf8_input false, bytes of 128 and more pass unchanged.
  explicit KeyDecoder(bool utf8_input) : utf8_input_(utf8_input) {}
  // The terminal's encoding learned late: the bytes from here on.
  void set_utf8_input(bool on) { utf8_input_ = on; }

  // One byte as the terminal sent it.
  void feed(std::uint8_t byte);
  // Whether the meaning of what came last depends on time: an ESC that may
  // begin a sequence, or a UTF-8 character begun. A control sequence or a
  // string begun (its terminator's ESC too) waits for its end however long
  // it takes, and is not this.
  bool waiting() const;
  // Whether what waits is a UTF-8 character begun (whose rest an input
  // method may send much later) rather than an ESC.
  bool character_begun() const { return state_ == State::UTF8; }
  // No further byte came in time: a lone ESC is 27, an unfinished UTF-8
  // character is dropped.
  void expire();
  // The next key byte, if one is ready.
  std::optional<std::uint8_t> next();
  // The sizes told by the replies to CSI 16 t, CSI 14 t and the sixel
  // geometry dropped since the last call, the last of each.
  DisplayReplies take_sizes();
  // Whether device attributes (CSI ? ... c) were dropped since the last call.
  bool take_device_attributes();
  // While on, the replies dropped are kept whole (strings ended by ST), for
  // the answers to the start's queries that come late.
  void keep_replies(bool on);
  std::vector<std::string> take_replies();
  // How many key bytes are ready.
  std::size_t ready() const { return keys_.size(); }

  // The terminal owes a reply, a control sequence with this final byte, until
  // one such has been read and dropped.
  void expect_reply(std::uint8_t final_byte) { expected_final_ = final_byte; }
  bool reply_expected() const { return expected_final_ != 0; }

 private:
  enum class State { GROUND, ESCAPE, CONTROL_SEQUENCE, STRING, STRING_ESCAPE, UTF8 };

  void ground(std::uint8_t byte);
  void escape(std::uint8_t byte);
  void string(std::uint8_t byte);
  void keep(std::string reply);
  void keep_string();
  void finish_sequence(std::uint8_t final_byte);
  void finish_character();

  bool utf8_input_;
  State state_ = State::GROUND;
  bool single_shift_ = false;  // ESC O rather than ESC [
  std::string pending_;        // parameters of a sequence, or bytes of a character
  std::size_t utf8_length_ = 0;
  std::uint8_t expected_final_ = 0;
  std::deque<std::uint8_t> keys_;
  DisplayReplies sizes_;
  bool device_attributes_ = false;
  bool keeping_ = false;
  char introducer_ = 0;      // of the string being read
  std::string string_;       // its contents, while replies are kept
  bool string_cut_ = false;  // too long to be a reply
  std::vector<std::string> replies_;
};

}  // namespace platform

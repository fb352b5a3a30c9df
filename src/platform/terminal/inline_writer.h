// The program's output before it first clears the screen: text at the
// terminal's own cursor, like any command's output (the usage error appears
// under the shell prompt), converted to UTF-8, with the cursor sequences
// translated. The first clear ends it: from then on the program owns the
// screen and frames show it; only the bell still goes straight through.
#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/glyph_table.h"

namespace platform {

class InlineWriter {
 public:
  explicit InlineWriter(GlyphTable& glyphs) : glyphs_(glyphs) {}

  // Appends the terminal bytes for the program's bytes: all of them up to its
  // first clear, the bells after it.
  void write(std::string_view bytes, std::string& out);
  // Whether the program has cleared the screen.
  bool cleared() const { return cleared_; }

 private:
  void control_sequence(char final_byte, std::string& out);

  GlyphTable& glyphs_;
  enum class State { TEXT, ESCAPE, CONTROL_SEQUENCE } state_ = State::TEXT;
  std::string parameters_;
  int pending_lead_ = -1;
  bool cleared_ = false;
};

}  // namespace platform

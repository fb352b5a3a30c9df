// Typed entries from what a terminal sends: the key decoder turns the bytes
// into keys, and the line editor reads lines of them one after another until
// the keyboard ends or the interrupt key ends the program. The keys must hold
// whole characters only; each line must fit its 79 bytes, hold whole
// characters, be empty when cancelled, and be exactly what its row of the
// screen shows.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "console/console_output.h"
#include "console/fatal_error.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "finding.h"
#include "harness/session.h"
#include "platform/cp932.h"
#include "platform/terminal/key_decoder.h"
#include "program_ending.h"

namespace {

constexpr std::int32_t LINE_BYTES = 79;

void check_line(const std::string& line, const platform::ScreenModel& screen) {
  if (line.size() > LINE_BYTES) finding("line of " + std::to_string(line.size()) + " bytes");
  if (input_cancelled && !line.empty()) finding("cancelled line not empty");
  // The editor echoes from column 1 and ends with CR LF: the line is on the
  // row above the cursor, followed by blanks.
  const int row = screen.cursor_row() - 1;
  std::size_t i = 0;
  int column = 1;
  while (i < line.size()) {
    const auto lead = static_cast<std::uint8_t>(line[i]);
    const platform::Cell& c = screen.cell(row, column);
    if (platform::is_lead_byte(lead)) {
      if (i + 1 == line.size()) finding("line ends in half a character");
      const auto trail = static_cast<std::uint8_t>(line[i + 1]);
      if (c.kind != platform::Cell::LEAD || c.byte != lead || c.trail != trail) {
        finding("screen differs from the line at column " + std::to_string(column));
      }
      i += 2;
      column += 2;
    } else {
      if (c.kind != platform::Cell::SINGLE || c.byte != lead) {
        finding("screen differs from the line at column " + std::to_string(column));
      }
      i += 1;
      column += 1;
    }
  }
  for (; column <= platform::SCREEN_COLUMNS; ++column) {
    const platform::Cell& c = screen.cell(row, column);
    if (c.kind != platform::Cell::SINGLE || c.byte != ' ') {
      finding("screen keeps text after the line at column " + std::to_string(column));
    }
  }
}

// A CP932 trail byte.
bool trail_byte(std::uint8_t b) {
  return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
}

// The keys of a UTF-8 terminal come as whole CP932 characters.
void check_whole_characters(const std::string& keys) {
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (!platform::is_lead_byte(static_cast<std::uint8_t>(keys[i]))) continue;
    if (i + 1 == keys.size() || !trail_byte(static_cast<std::uint8_t>(keys[i + 1]))) {
      finding("half a character among the keys at " + std::to_string(i));
    }
    ++i;
  }
}

// The terminal's bytes as keys, timed as the real keyboard reads them: the
// keys of one write arrive together, and a pause lets a sequence the decoder
// is waiting on expire. In the input, 0 0 is a byte 0 and 0 b a pause before b.
harness::Script decoded_keys(std::span<const std::uint8_t> bytes, bool utf8, std::string& keys) {
  platform::KeyDecoder decoder(utf8);
  harness::Script script;
  script.pause();
  auto take = [&] {
    while (const auto key = decoder.next()) {
      keys.push_back(static_cast<char>(*key));
      script.ahead(std::string(1, static_cast<char>(*key)));
    }
  };
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    std::uint8_t byte = bytes[i];
    if (byte == 0 && i + 1 < bytes.size()) {
      byte = bytes[++i];
      if (byte != 0) {
        decoder.expire();
        take();
        script.pause();
      }
    }
    decoder.feed(byte);
    take();
  }
  decoder.expire();
  take();
  return script;
}

}  // namespace

// The first byte says whether the terminal sends UTF-8; the rest is what it sends.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  std::string keys;
  const harness::Script script = decoded_keys(std::span(data + 1, size - 1), utf8, keys);
  if (utf8) check_whole_characters(keys);
  EndWatchingMachine m;
  harness::attach(m, {.script = script});
  interrupt_key_active = true;
  m.enable_interrupt_key();
  int status = -1;
  try {
    for (;;) {
      const std::string line = input_text(LINE_BYTES);
      check_line(line, m.screen);
    }
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  if (status == 0 ? !m.output.ends_with("^C") : !m.keyboard_ended) {
    finding("the editor ended with status " + std::to_string(status));
  }
  return 0;
}

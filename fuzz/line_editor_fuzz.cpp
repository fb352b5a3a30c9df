// The line editor on keys as a user may type them: lines are read one after
// another until the keyboard ends or the interrupt key ends the program. Each
// line must fit its 79 bytes, hold whole characters only, be empty when
// cancelled, and be exactly what its row of the screen shows.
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
#include "key_script.h"
#include "platform/cp932.h"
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EndWatchingMachine m;
  harness::attach(m, {.script = key_script(std::span(data, size))});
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

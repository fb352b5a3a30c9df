/*
 * During a run the machine marks how much output existed when the keyboard first ended; afterwards
 * check_ending judges the exit status against that mark and the last bytes written.
 */
#include "program_ending.h"

#include <string>

#include "finding.h"
#include "platform/cp932.h"

int EndWatchingMachine::poll_key() {
  const int key = TestMachine::poll_key();
  // Polling may go on after the end, so only the first one sets the mark; moving it later would
  // hide output written in between.
  if (key == platform::KEYBOARD_ENDED && !keyboard_ended) {
    keyboard_ended = true;
    written_when_ended = output.size();
  }
  return key;
}

namespace {

// The last bytes written, readable.
std::string tail_of(const std::string& output) {
  const std::size_t n = 60;
  return platform::cp932_to_utf8(output.size() > n ? output.substr(output.size() - n) : output);
}

}  // namespace

void check_ending(const EndWatchingMachine& m, int status) {
  const std::string& out = m.output;
  if (m.end_status != status) finding("end_process was not told the exit status");
  if (status == 0) {
    if (!out.ends_with("^C")) finding("status 0 without ^C; output ends: " + tail_of(out));
    return;
  }
  if (status != 1) finding("exit status " + std::to_string(status));
  // finding never returns, so the status is 1 from here on. A ended keyboard is judged by output
  // length alone, whatever the last bytes are.
  if (m.keyboard_ended) {
    if (out.size() != m.written_when_ended) {
      finding("output after the keyboard ended: " + tail_of(out));
    }
    return;
  }
  if (!out.ends_with("\x1b[0v\r\n\a")) {
    finding("status 1 without the farewell, the usage text or the keyboard's end; output ends: " +
            tail_of(out));
  }
}

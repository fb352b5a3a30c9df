#include "console/keyboard.h"

#include "console/console_output.h"
#include "console/fatal_error.h"
#include "console/key_codes.h"
#include "platform/cp932.h"
#include "platform/machine.h"

namespace {

// Steps 1 to 3 of a poll: one byte or NO_KEY, with DEL and the 0 prefix read
// as ESC and the interrupt acted on.
int poll_byte() {
  platform::Machine& m = platform::machine();
  int byte = m.poll_key();
  if (byte == platform::KEYBOARD_ENDED) throw ProgramExit{1};
  if (byte == KEY_DEL || byte == 0) byte = KEY_ESC;
  act_on_interrupt(byte);
  return byte;
}

}  // namespace

void act_on_interrupt(int byte) {
  if (interrupt_key_active && (byte == KEY_INTERRUPT || platform::machine().take_interrupt())) {
    print_text("^C");
    throw ProgramExit{0};
  }
}

bool key_pending() {
  const int byte = poll_byte();
  if (byte == platform::NO_KEY) return false;
  int code = byte;
  if (platform::is_lead_byte(static_cast<std::uint8_t>(byte))) {
    const int trail = poll_byte();
    code = byte * 256 + (trail == platform::NO_KEY ? 0 : trail);
  }
  last_key = static_cast<std::uint16_t>(code);
  return true;
}

std::uint16_t wait_key() {
  while (!key_pending()) platform::machine().wait_for_key();
  return last_key;
}

void flush_keys() {
  // Only what is waiting when the flush starts: input that never runs out
  // must not keep it going.
  std::size_t waiting = platform::machine().keys_waiting();
  while (key_pending()) {
    const std::size_t taken = last_key > 0xFF ? 2 : 1;
    if (taken >= waiting) return;
    waiting -= taken;
  }
}

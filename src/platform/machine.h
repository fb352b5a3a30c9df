// The machine the program runs on: every device the program reaches goes
// through this one interface, so that a terminal, a pipe or a test double can
// stand in for a text console, keyboard, graphics driver and printer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace platform {

// Results of poll_key besides a byte 0..255.
inline constexpr int NO_KEY = -1;
inline constexpr int KEYBOARD_ENDED = -2;

// One second of delay is this many idle iterations.
inline constexpr std::int64_t ITERATIONS_PER_SECOND = 53200;

struct SystemDate {
  int year;
  int month;
  int day;
  int weekday;  // 1 to 7, 1 for Sunday
};

class Machine {
 public:
  virtual ~Machine() = default;

  // False when the program's working storage cannot be had.
  virtual bool obtain_storage() = 0;
  virtual std::string command_tail() = 0;
  virtual std::optional<std::string> environment(std::string_view name) = 0;
  virtual SystemDate system_date() = 0;
  // Told once, right after the command line is read (1 to 5).
  virtual void set_dot_mode(int dot_mode) = 0;

  // Console: bytes in the program's own stream (CP932 text and escapes).
  virtual void console_write(std::string_view bytes) = 0;

  // Keyboard: one byte without waiting, or NO_KEY, or KEYBOARD_ENDED.
  virtual int poll_key() = 0;
  // How many key bytes are waiting now, whatever the keyboard holds taken in
  // (a bounded amount of input that never runs out).
  virtual std::size_t keys_waiting() = 0;
  // Blocks until a key may be there; called between two empty polls.
  virtual void wait_for_key() = 0;
  // Whether an interrupt (Ctrl-C, SIGINT) was recorded; clears the record.
  virtual bool take_interrupt() = 0;
  // From here on an interrupt ends the program instead of being only recorded.
  virtual void enable_interrupt_key() = 0;

  // Waits for this many idle iterations (ITERATIONS_PER_SECOND a second).
  // Once the interrupt key is enabled, a Ctrl-C typed meanwhile ends the wait
  // early and is recorded as an interrupt.
  virtual void sleep_iterations(std::int64_t iterations) = 0;

  // Software interrupt 0x92: function code (function + 128) and for code 143
  // one drawing element. Returns the driver's status, 0 on success.
  virtual int graphics_interrupt(int function_code, std::span<const std::uint8_t> element) = 0;
  // Software interrupt 0xAF with a function code; returns its status.
  virtual int printer_query(int function_code) = 0;
  // Software interrupt 0x95: function, two further values, the request block.
  virtual void printer_interrupt(int function, int value1, int value2,
                                 std::span<const std::uint8_t> block) = 0;
  // One byte to the standard printer device.
  virtual void printer_put(std::uint8_t byte) = 0;

  // The program ends with this status: restore whatever the machine changed.
  virtual void end_process(int status) = 0;
};

// The machine in use; install() must come first.
Machine& machine();
void install(Machine& m);

}  // namespace platform

// A scripted machine for tests: keys from a script, a fixed date, and every
// console byte, graphics call and printer call recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/graphics/graphics_driver.h"
#include "platform/machine.h"
#include "platform/printer/printer_service.h"
#include "platform/screen_model.h"

namespace platform {

// A script entry besides a key byte: the keyboard has nothing at this poll, or
// an interrupt arrives (and the poll finds nothing).
inline constexpr int SCRIPT_NOTHING = -1;
inline constexpr int SCRIPT_INTERRUPT = -3;

struct GraphicsCall {
  int function_code;
  std::vector<std::uint8_t> element;
};

struct PrinterCall {
  enum Kind { QUERY, INTERRUPT, PUT } kind;
  int function;
  int value1;
  int value2;
  std::vector<std::uint8_t> block;  // the request block, or the byte put
};

class TestMachine : public Machine {
 public:
  // Set up before the run.
  bool storage_available = true;
  std::string tail;
  std::map<std::string, std::string, std::less<>> env;
  SystemDate date{2026, 12, 21, 2};
  std::deque<int> keys;
  // When set, the keyboard never runs dry after the script: this key waits
  // at every poll, as from a pipe of an endless source. It gives out after a
  // million keys, so that a loop that never stops reading fails, not hangs.
  std::optional<int> endless_key;
  int printer_query_status = 0;
  // When set, the graphics driver's answer to every call.
  std::optional<int> graphics_status;
  // Called whenever the program waits for a key (between two empty polls).
  std::function<void(TestMachine&)> on_wait;
  // Called after every graphics call has been recorded.
  std::function<void(TestMachine&)> on_graphics;
  // Called after every printer call has been recorded.
  std::function<void(TestMachine&)> on_printer;

  // Recorded during the run.
  std::string output;
  ScreenModel screen;
  GraphicsDriver driver;
  std::vector<GraphicsCall> graphics;
  std::vector<PrinterCall> printer;
  std::vector<std::int64_t> sleeps;
  int dot_mode = 0;
  bool interrupt_key_enabled = false;
  int end_status = -1;
  int waits = 0;
  // Bells rung by the printer service.
  int printer_bells = 0;

  // From now on the printer calls also go to a real printer service, which
  // writes its pages into the directory and answers the queries.
  void use_printer_service(const std::filesystem::path& directory,
                           std::string font_path = DEFAULT_FONT_PATH);
  // The service use_printer_service made, or none.
  PrinterService* printer_service() { return printer_service_.get(); }

  bool obtain_storage() override { return storage_available; }
  std::string command_tail() override { return tail; }
  std::optional<std::string> environment(std::string_view name) override;
  SystemDate system_date() override { return date; }
  void set_dot_mode(int mode) override;
  void console_write(std::string_view bytes) override;
  int poll_key() override;
  // The script's keys up to its next moment with nothing pending; one for
  // endless input.
  std::size_t keys_waiting() override;
  void wait_for_key() override;
  bool take_interrupt() override;
  void enable_interrupt_key() override { interrupt_key_enabled = true; }
  void sleep_iterations(std::int64_t iterations) override { sleeps.push_back(iterations); }
  int graphics_interrupt(int function_code, std::span<const std::uint8_t> element) override;
  int printer_query(int function_code) override;
  void printer_interrupt(int function, int value1, int value2,
                         std::span<const std::uint8_t> block) override;
  void printer_put(std::uint8_t byte) override;
  void end_process(int status) override { end_status = status; }

  // An interrupt recorded outside any poll.
  void record_interrupt() { interrupt_ = true; }

 private:
  bool interrupt_ = false;
  int endless_left_ = 1'000'000;
  std::unique_ptr<PrinterService> printer_service_;
};

}  // namespace platform

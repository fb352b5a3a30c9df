// The machine of a real process: standard input and output, the clock, the
// environment, and the stand-ins for the graphics driver and printer.
#pragma once

#include <termios.h>

#include <string>
#include <vector>

#include "platform/graphics_driver.h"
#include "platform/machine.h"
#include "platform/printer_service.h"
#include "platform/screen_model.h"

namespace platform {

class RealMachine : public Machine {
 public:
  RealMachine(int argc, char** argv);
  ~RealMachine() override;
  RealMachine(const RealMachine&) = delete;
  RealMachine& operator=(const RealMachine&) = delete;

  bool obtain_storage() override;
  std::string command_tail() override;
  std::optional<std::string> environment(std::string_view name) override;
  SystemDate system_date() override;
  void set_dot_mode(int dot_mode) override;
  void console_write(std::string_view bytes) override;
  int poll_key() override;
  void wait_for_key() override;
  bool take_interrupt() override;
  void enable_interrupt_key() override;
  void sleep_iterations(std::int64_t iterations) override;
  int graphics_interrupt(int function_code, std::span<const std::uint8_t> element) override;
  int printer_query(int function_code) override;
  void printer_interrupt(int function, int value1, int value2,
                         std::span<const std::uint8_t> block) override;
  void printer_put(std::uint8_t byte) override;
  void end_process(int status) override;

 private:
  void restore_terminal();
  void ring_bell();

  std::vector<std::string> arguments_;
  std::vector<char> storage_;
  ScreenModel screen_;
  GraphicsDriver driver_;
  // Pages go into the current directory.
  PrinterService printer_{screen_, driver_.plane(), ".", [this] { ring_bell(); }};
  bool raw_mode_ = false;
  termios saved_modes_{};
};

}  // namespace platform

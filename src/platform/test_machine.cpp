/*
 * Plays the machine's side of a scripted run: keys come from a queue, and console output and
 * device calls are stored for the test. Each graphics or printer call is recorded first, then
 * passed to the driver or the optional printer service, and its callback runs last, so a callback
 * already sees the record.
 */
#include "platform/test_machine.h"

#include <algorithm>

namespace platform {

std::optional<std::string> TestMachine::environment(std::string_view name) {
  const auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

void TestMachine::set_dot_mode(int mode) {
  dot_mode = mode;
  driver.set_dot_mode(mode);
  if (printer_service_) printer_service_->set_dot_mode(mode);
}

void TestMachine::use_printer_service(const std::filesystem::path& directory,
                                      std::string font_path) {
  printer_service_ = std::make_unique<PrinterService>(
      screen, driver.plane(), directory, [this] { ++printer_bells; }, std::move(font_path));
  // A mode chosen before the service existed would otherwise never reach it; later changes go
  // through set_dot_mode.
  if (dot_mode != 0) printer_service_->set_dot_mode(dot_mode);
}

void TestMachine::console_write(std::string_view bytes) {
  output.append(bytes);
  screen.feed(bytes);
}

int TestMachine::poll_key() {
  if (keys.empty()) {
    // The endless key starts only once the script is used up, and each poll spends one of its
    // count; at zero the keyboard reads as ended.
    if (!endless_key || endless_left_ == 0) return KEYBOARD_ENDED;
    --endless_left_;
    return *endless_key;
  }
  const int next = keys.front();
  keys.pop_front();
  if (next == SCRIPT_INTERRUPT) {
    interrupt_ = true;
    return NO_KEY;
  }
  return next;
}

// Negative entries are pauses, so counting stops at the first: with 65, 66, -1, 67 queued the
// answer is 2.
std::size_t TestMachine::keys_waiting() {
  const auto pause = std::find_if(keys.begin(), keys.end(), [](int k) { return k < 0; });
  const auto n = static_cast<std::size_t>(pause - keys.begin());
  return n + (pause == keys.end() && endless_key ? 1 : 0);
}

void TestMachine::wait_for_key() {
  ++waits;
  if (on_wait) on_wait(*this);
}

bool TestMachine::take_interrupt() {
  const bool was = interrupt_;
  interrupt_ = false;
  return was;
}

int TestMachine::graphics_interrupt(int function_code, std::span<const std::uint8_t> element) {
  graphics.push_back({function_code, {element.begin(), element.end()}});
  // The argument of value_or is evaluated either way, so the driver still gets the call when
  // graphics_status overrides its answer.
  const int status = graphics_status.value_or(driver.call(function_code, element));
  if (on_graphics) on_graphics(*this);
  return status;
}

int TestMachine::printer_query(int function_code) {
  printer.push_back({PrinterCall::QUERY, function_code, 0, 0, {}});
  const int status =
      printer_service_ ? printer_service_->query(function_code) : printer_query_status;
  if (on_printer) on_printer(*this);
  return status;
}

void TestMachine::printer_interrupt(int function, int value1, int value2,
                                    std::span<const std::uint8_t> block) {
  printer.push_back(
      {PrinterCall::INTERRUPT, function, value1, value2, {block.begin(), block.end()}});
  if (printer_service_) printer_service_->interrupt(function, value1, value2, block);
  if (on_printer) on_printer(*this);
}

void TestMachine::printer_put(std::uint8_t byte) {
  printer.push_back({PrinterCall::PUT, 0, 0, 0, {byte}});
  if (printer_service_) printer_service_->put(byte);
  if (on_printer) on_printer(*this);
}

}  // namespace platform

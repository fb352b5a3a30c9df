/*
 * Turns a Setup into a prepared test machine and runs the program on it in-process. Script encodes
 * typing as a list of ints in which key bytes mix with marks for a quiet poll or an interrupt, and
 * prepare copies that list into the machine. From there a test either runs the whole program with
 * run, or calls attach or start_up and then the program's own functions.
 */
#include "harness/session.h"

#include <memory>

#include "app/start_up.h"
#include "console/delay.h"
#include "platform/cp932.h"

namespace harness {

std::string sj(std::string_view utf8) {
  return platform::utf8_to_cp932(utf8);
}

Script& Script::type(std::string_view utf8) {
  const std::string bytes = sj(utf8);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // The quiet poll goes before a character, not before a byte: "ab" becomes nothing, a, nothing,
    // b.
    keys_.push_back(platform::SCRIPT_NOTHING);
    keys_.push_back(static_cast<unsigned char>(bytes[i]));
    // The second byte follows at once, so a character is never split by a pause. The index then
    // stands on that byte, which cannot pass for ESC below, as CP932 trail bytes start at 0x40.
    if (platform::is_lead_byte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) {
      keys_.push_back(static_cast<unsigned char>(bytes[++i]));
    }
    // An ESC typed alone is seen to be alone by one more poll that finds nothing.
    if (bytes[i] == '\x1b') keys_.push_back(platform::SCRIPT_NOTHING);
  }
  return *this;
}

Script& Script::burst(std::string_view bytes) {
  return pause().ahead(bytes);
}

Script& Script::ahead(std::string_view bytes) {
  for (char b : bytes) keys_.push_back(static_cast<unsigned char>(b));
  return *this;
}

Script& Script::pause() {
  keys_.push_back(platform::SCRIPT_NOTHING);
  return *this;
}

Script& Script::interrupt() {
  keys_.push_back(platform::SCRIPT_INTERRUPT);
  return *this;
}

void prepare(platform::TestMachine& m, const Setup& setup) {
  m.tail = sj(setup.command_tail);
  m.date = setup.date;
  // These are added to the machine's environment and replace entries of the same name, while the
  // keys replace the whole list.
  for (const auto& [name, value] : setup.env) m.env[name] = value;
  m.keys.assign(setup.script.keys().begin(), setup.script.keys().end());
  // The keyboard is quiet once the script is done, until it ends.
  m.keys.push_back(platform::SCRIPT_NOTHING);
}

void attach(platform::TestMachine& m, const Setup& setup) {
  prepare(m, setup);
  platform::install(m);
  reset_globals();
  set_delay_unit();
}

void start_up(platform::TestMachine& m, const Setup& setup) {
  attach(m, setup);
  // attach leaves this global alone, so it is filled here, after the reset and before the
  // initialisation that needs it.
  command_tail = m.command_tail();
  one_time_initialisation();
}

int run(platform::TestMachine& m) {
  platform::install(m);
  return run_program();
}

std::unique_ptr<Result> run_session(const Setup& setup) {
  auto result = std::make_unique<Result>();
  prepare(result->machine, setup);
  result->status = run(result->machine);
  return result;
}

}  // namespace harness

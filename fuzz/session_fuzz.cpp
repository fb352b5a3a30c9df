// A whole session from random keys: the first byte chooses the command line
// and the system date, the rest are the keys (see key_script.h). Whatever the
// keys, the program must end in one of its known ways.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "harness/session.h"
#include "key_script.h"
#include "program_ending.h"

namespace {

constexpr std::array<std::string_view, 5> DOT_WORDS{"", "8 ", "24 ", "25 ", "30 "};
constexpr std::array<std::string_view, 2> BIRTHDAYS{"", "1956,3,1"};
constexpr std::array<platform::SystemDate, 4> DATES{{
    {2026, 12, 21, 2},
    {2024, 2, 29, 5},
    {1999, 12, 31, 6},
    {1957, 1, 1, 3},
}};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t choice = data[0];
  harness::Setup setup;
  setup.command_tail = std::string(DOT_WORDS[choice % 5]) + std::string(BIRTHDAYS[choice / 5 % 2]);
  setup.date = DATES[choice / 10 % 4];
  setup.script = key_script(std::span(data + 1, size - 1));
  EndWatchingMachine m;
  harness::prepare(m, setup);
  check_ending(m, harness::run(m));
  return 0;
}

// The command line: the whole program runs with the input as its command
// tail, and the keyboard ends at once. It must end in one of its known ways,
// and a birth date it takes must lie within what the command line accepts.
#include <cstddef>
#include <cstdint>
#include <string>

#include "finding.h"
#include "harness/session.h"
#include "model/date_state.h"
#include "program_ending.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  EndWatchingMachine m;
  harness::prepare(m, {});
  m.tail.assign(reinterpret_cast<const char*>(data), size);
  const int status = harness::run(m);
  check_ending(m, status);
  if (entry_state == ENTRY_CONFIRMED &&
      (birth_date.year <= 100 || birth_date.month < 1 || birth_date.month > 12 ||
       birth_date.day < 1 || birth_date.day > 31)) {
    finding("birth date out of range: " + std::to_string(birth_date.year) + "-" +
            std::to_string(birth_date.month) + "-" + std::to_string(birth_date.day));
  }
  return 0;
}

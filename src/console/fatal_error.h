// The program's one error report, and the guards that end in it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

// Thrown to end the program; caught only at the process's outermost level.
struct ProgramExit {
  int status;
};

// Writes the message at the cursor, CR LF, BEL; ends with exit status 1.
[[noreturn]] void fatal_error(std::string_view message);
// The end after the farewell or the usage text: fatal_error with no message,
// as every end of the program but the interrupt key goes through it.
[[noreturn]] void end_program();

// The guards' own endings.
[[noreturn]] void division_guard_failed();
[[noreturn]] void index_guard_failed();

// The remainder of an integer division, taking the dividend's sign. A zero
// divisor, and the one quotient that does not fit, are faults of the caller.
template <typename T>
void check_divisor(T dividend, T divisor) {
  if (divisor == 0 || (divisor == -1 && dividend == std::numeric_limits<T>::min())) {
    division_guard_failed();
  }
}

template <typename T>
T checked_remainder(T dividend, T divisor) {
  check_divisor(dividend, divisor);
  return dividend % divisor;
}

// Entry `index` of a table numbered from `first`.
template <typename T, std::size_t N>
const T& checked_entry(const std::array<T, N>& table, std::int64_t index, std::int64_t first = 0) {
  const std::int64_t offset = index - first;
  if (offset < 0 || offset >= static_cast<std::int64_t>(N)) index_guard_failed();
  return table[static_cast<std::size_t>(offset)];
}

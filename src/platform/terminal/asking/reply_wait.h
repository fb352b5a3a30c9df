// The wait for a terminal's answers to what the program asked it.
#pragma once

#include <functional>
#include <string>

namespace platform {

// Reads what the terminal sends into `input`, giving it to `take` after each
// read, until `take` says every awaited answer is in, `timeout_ms` has passed
// since the call (a signal does not cut the wait short), the input ends, or
// 64 KiB have come (a flood, not answers). Whether every answer came.
bool await_replies(int in_fd, int timeout_ms, std::string& input,
                   const std::function<bool(std::string& input)>& take);

}  // namespace platform

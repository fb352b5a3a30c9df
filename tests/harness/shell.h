// Small helpers of the tests: shell commands, their output, files.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

namespace harness {

// What a shell command writes to its standard output.
std::string output_of(const std::string& command);
// Whether a program is on the PATH.
bool installed(const char* program);
// The bytes of a file; empty when it cannot be read.
std::string read_file(const std::filesystem::path& path);
// `s` as one word for sh.
std::string quoted(const std::string& s);
// The process that runs `executable` in `directory`; -1 when there is none.
pid_t process_in(const std::filesystem::path& directory, const std::filesystem::path& executable);

}  // namespace harness

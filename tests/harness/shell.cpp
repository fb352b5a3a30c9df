/*
 * Runs commands through sh and finds files and processes for the tests. Failure shows in the
 * returned value: an empty string, false or -1.
 */
#include "harness/shell.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace harness {

std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

bool installed(const char* program) {
  return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string quoted(const std::string& s) {
  std::string q = "'";
  // A quote inside closes the word, adds an escaped quote and opens it again: it's becomes
  // 'it'\''s'.
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

pid_t process_in(const std::filesystem::path& directory, const std::filesystem::path& executable) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    std::error_code error;
    const std::string name = entry.path().filename();
    // Skips entries such as /proc/self, so stoi() gets digits only.
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    // The links are compared as paths, so both arguments must be absolute and free of symlinks. An
    // unreadable link gives an empty path.
    if (std::filesystem::read_symlink(entry.path() / "cwd", error) == directory &&
        std::filesystem::read_symlink(entry.path() / "exe", error) == executable) {
      return static_cast<pid_t>(std::stoi(name));
    }
  }
  return -1;
}

}  // namespace harness

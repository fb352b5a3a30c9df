// The shell script an end-to-end terminal runs, in a directory of its own: it
// starts the program only once the terminal has answered a query of its own
// (the cell size, then DA1), notes the terminal modes before and after, the
// program's status and the cursor and wrapping modes after it, and writes a
// prompt. The test reads what it noted from the directory's files.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>

#include "platform/graphics/graphics_plane.h"

namespace harness {

// Written after the program: PROMPT and the status on a red background at
// the top left (a terminal left in a picture would not show it), or where the
// cursor is in the terminal's own colours, as a shell's prompt.
extern const char* const RED_PROMPT;
extern const char* const OWN_PROMPT;

class RunScript {
 public:
  // Runs the program `binary` with these arguments, the clock fixed at
  // `moment`, `environment` ("NAME=value ...") added to a UTF-8 locale.
  RunScript(const std::filesystem::path& binary, const std::string& environment,
            const std::string& moment, const std::string& arguments, const char* prompt);
  ~RunScript();
  RunScript(const RunScript&) = delete;
  RunScript& operator=(const RunScript&) = delete;

  // The directory, for the terminal to run `sh run.sh` in.
  const std::filesystem::path& dir() const { return dir_; }
  // Waits (up to 10 s) for a file the script writes to hold `ending`; its
  // contents.
  std::string wait_for_file(const std::string& file, const std::string& ending) const;
  // Whether the terminal answered the script's DA1.
  bool answered_da1() const;
  // The cell size the terminal told (CSI 16 t) before the program started.
  std::optional<platform::DotGeometry> cell() const;
  // The terminal modes after the program are those before it.
  bool modes_restored() const;
  // The program's process, found by its working directory.
  pid_t program() const;

 private:
  std::filesystem::path binary_;
  std::filesystem::path dir_;
};

}  // namespace harness

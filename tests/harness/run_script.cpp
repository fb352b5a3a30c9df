/*
 * Writes run.sh into a fresh temporary directory, then reads back the files the script leaves
 * there. The constructor starts nothing: a terminal has to run the script in dir() before the
 * readers have data. The directory is what they share: da1 holds the replies to the first query,
 * modes-before and modes-after the stty settings around the program. wait_for_file polls, while
 * cell and modes_restored read once, so wait for a later file before trusting them.
 */
#include "harness/run_script.h"

#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <thread>

#include "harness/fixed_time.h"
#include "harness/shell.h"

namespace harness {
namespace {

// Asks the terminal (shell function `ask QUERY FILE`) and keeps the replies
// up to the DA1 reply, which the query ends with.
const char* ASK =
    "ask() {\n"
    "  saved=$(stty -g); stty raw -echo min 0 time 20; printf \"$1\"\n"
    "  for i in 1 2 3 4 5; do dd bs=256 count=1 2>/dev/null >> \"$2\"; grep -q c \"$2\" && break; "
    "done\n"
    "  stty \"$saved\"\n"
    "}\n";

}  // namespace

const char* const RED_PROMPT = "printf '\\033[1;1H\\033[41mPROMPT%s\\033[0m' $status\n";
const char* const OWN_PROMPT = "printf 'PROMPT%s' $status\n";

RunScript::RunScript(const std::filesystem::path& binary, const std::string& environment,
                     const std::string& moment, const std::string& arguments, const char* prompt)
    : binary_(binary) {
  // mkdtemp writes the directory's name over the six X's, so this must be a writable array, not a
  // pointer to a literal.
  char name[] = "/tmp/tov-e2e-XXXXXX";
  dir_ = ::mkdtemp(name);
  // The stream is a temporary, closed at the end of this statement, so the script is complete on
  // disk when the constructor returns. In the script, status=$? directly follows the program
  // because the next command would overwrite $?.
  std::ofstream(dir_ / "run.sh") << ASK << "ask '\\033[16t\\033[c' da1\n"
                                 << "stty -g > modes-before\n"
                                 << "LC_ALL=C.UTF-8 MDELAY=0 " << environment << " "
                                 << fixed_time(moment) << binary_.string() << " " << arguments
                                 << "\nstatus=$?\n"
                                 << "stty -g > modes-after\n"
                                 << "ask '\\033[?25$p\\033[?7$p\\033[c' after\n"
                                 << prompt << "printf %s $status > status\nexec sleep 3600\n";
}

RunScript::~RunScript() {
  std::filesystem::remove_all(dir_);
}

std::string RunScript::wait_for_file(const std::string& file, const std::string& ending) const {
  // 200 tries 50 ms apart make the 10 s.
  for (int i = 0; i < 200; ++i) {
    const std::string text = read_file(dir_ / file);
    if (!text.empty() && text.find(ending) != std::string::npos) return text;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // After the last try the text is returned as it stands, without the ending, so the caller has to
  // check it.
  return read_file(dir_ / file);
}

bool RunScript::answered_da1() const {
  return wait_for_file("da1", "c").find("\x1b[?") != std::string::npos;
}

std::optional<platform::DotGeometry> RunScript::cell() const {
  const std::string replies = read_file(dir_ / "da1");
  platform::DotGeometry cell{};
  // The height comes first: ESC [6;20;10t is a cell 20 dots high and 10 wide.
  const std::size_t at = replies.find("\x1b[6;");
  if (at == std::string::npos || std::sscanf(replies.c_str() + at, "\x1b[6;%d;%dt",
                                             &cell.cell_height, &cell.cell_width) != 2) {
    return std::nullopt;
  }
  return cell;
}

bool RunScript::modes_restored() const {
  const std::string before = read_file(dir_ / "modes-before");
  // Two files that cannot be read would compare equal, so an empty modes-before counts as not
  // restored.
  return !before.empty() && before == read_file(dir_ / "modes-after");
}

pid_t RunScript::program() const {
  return process_in(dir_, binary_);
}

}  // namespace harness

/*
 * Runs a private cupsd in a scratch directory and talks to it through the CUPS command-line tools.
 * The constructor starts the server script and polls until lpstat reports it running; otherwise it
 * leaves a reason in why_not_. The other methods build on client, which points a command at this
 * server's socket and returns its output, and they judge success by the text in it. Queue
 * configurations lie outside the scratch directory, so they are listed in pdf_configs_ for the
 * destructor to remove.
 */
#include "harness/cups_server.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "harness/shell.h"

extern char** environ;

namespace harness {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr const char* PDF_BACKEND = "/usr/lib/cups/backend/cups-pdf";
constexpr const char* PDF_PPD = "lsb/usr/cups-pdf/CUPS-PDF_opt.ppd";
// Where cups-pdf looks for the configuration of the queue cups-pdf:/NAME.
constexpr const char* PDF_CONFIG_DIRECTORY = "/etc/cups";
constexpr auto START_LIMIT = 10s;

// Together with the process id this keeps directories apart: process 1234 gets tov-cups-1234-0,
// then tov-cups-1234-1.
int next_server = 0;

void write_text(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

}  // namespace

CupsServer::CupsServer()
    : directory_(fs::temp_directory_path() /
                 ("tov-cups-" + std::to_string(::getpid()) + "-" + std::to_string(next_server++))) {
  // Each early return leaves pid_ at -1, so running() is false and stop has nothing to do.
  if (::geteuid() != 0) {
    why_not_ = "the PDF printer's backend runs only for the superuser";
    return;
  }
  if (!installed("cupsd") || !installed("lpadmin") || !fs::exists(PDF_BACKEND) ||
      !fs::is_directory(PDF_CONFIG_DIRECTORY)) {
    why_not_ = "cupsd, lpadmin or the cups-pdf backend is not installed (scripts/install-deps)";
    return;
  }
  // A former process with the same id may have left a directory of this name.
  fs::remove_all(directory_);
  fs::create_directories(directory_ / "log");
  const std::string server = TOV_SOURCE_DIR "/scripts/lib/cups-server";
  const std::string d = directory_.string();
  const char* argv[] = {"bash", server.c_str(), d.c_str(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  const std::string log = (directory_ / "log" / "cupsd.out").string();
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, log.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  // File actions run in the order added: standard output is already the log here, so standard
  // error joins it.
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  pid_t pid = -1;
  const int spawned =
      posix_spawnp(&pid, "bash", &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    why_not_ = "cupsd could not be started";
    return;
  }
  pid_ = pid;
  // The limit counts the sleeps alone; the time lpstat takes comes on top.
  for (auto waited = 0ms; waited < START_LIMIT; waited += 100ms) {
    if (client("lpstat -r").find("is running") != std::string::npos) return;
    std::this_thread::sleep_for(100ms);
  }
  // The log is read into the message now, because the destructor removes it with the directory.
  why_not_ = "cupsd did not answer on its socket: " + read_file(log);
  stop();
}

CupsServer::~CupsServer() {
  stop();
  for (const fs::path& config : pdf_configs_) fs::remove(config);
  std::error_code ignored;
  fs::remove_all(directory_, ignored);
}

void CupsServer::stop() {
  // Makes a second call harmless, as when the destructor follows a failed start.
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  int status = 0;
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
}

std::string CupsServer::client(const std::string& command) const {
  // Error messages are merged into the result, so callers see them as text.
  return output_of("CUPS_SERVER=" + quoted(socket()) + " " + command + " 2>&1");
}

bool CupsServer::add_pdf_queue(const std::string& name) {
  const fs::path out = directory_ / ("pdf-" + name);
  fs::create_directories(out);
  // Open to everyone, so that the backend can write here whichever user it writes as.
  fs::permissions(out, fs::perms::all);
  // The file name has to match the device address given to lpadmin: queue "a" uses cups-pdf:/a and
  // cups-pdf-a.conf. It is written first, to be in place when the queue appears.
  const fs::path config = fs::path(PDF_CONFIG_DIRECTORY) / ("cups-pdf-" + name + ".conf");
  write_text(config, "Out " + out.string() + "\nAnonDirName " + out.string() + "\nSpool " +
                         (directory_ / ("pdf-spool-" + name)).string() + "\nLog " +
                         (directory_ / "log").string() + "\n");
  pdf_configs_.push_back(config);
  client("lpadmin -p " + quoted(name) + " -E -v cups-pdf:/" + name + " -m " + PDF_PPD);
  return client("lpstat -p " + quoted(name)).find("enabled") != std::string::npos;
}

std::vector<fs::path> CupsServer::pdf_files(const std::string& name) const {
  std::vector<fs::path> files;
  std::error_code error;
  // With the error code, a directory that does not exist gives an empty list instead of an
  // exception.
  for (const auto& entry : fs::directory_iterator(directory_ / ("pdf-" + name), error)) {
    if (entry.path().extension() == ".pdf") files.push_back(entry.path());
  }
  return files;
}

bool CupsServer::reject_jobs(const std::string& name) {
  client("cupsreject " + quoted(name));
  return client("lpstat -a " + quoted(name)).find("not accepting") != std::string::npos;
}

bool CupsServer::wait_until_done(const std::string& name, std::chrono::seconds limit) const {
  for (auto waited = 0ms; waited < limit; waited += 200ms) {
    // An error message is not empty either, so a server that fails to answer is waited for until
    // the limit.
    if (client("lpstat -o " + quoted(name)).empty()) return true;
    std::this_thread::sleep_for(200ms);
  }
  return false;
}

int CupsServer::completed_jobs(const std::string& name) const {
  std::istringstream lines(client("lpstat -W completed -o " + quoted(name)));
  int count = 0;
  for (std::string line; std::getline(lines, line);) {
    // Job lines start with the queue and a number, such as "a-12"; other output, errors included,
    // is not counted.
    if (line.starts_with(name + "-")) ++count;
  }
  return count;
}

}  // namespace harness

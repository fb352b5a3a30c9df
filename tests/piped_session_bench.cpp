// A scripted session on pipes, timed beside cat writing a file of the
// session's output: each iteration runs one of each, so that both see the
// same load, and the counters are medians over the pairs. The keys are typed
// one at a time, each once the program has answered the one before: Enter,
// Enter, Space, Enter, 1, 5, Enter, Esc, Esc, then the keyboard ends.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

const char* const KEYS[] = {"\r", "\r", " ", "\r", "1", "5", "\r", "\x1b", "\x1b"};

// Runs `argv` with its standard input from `in` and output into `out` (the
// other ends of both pipes closed in the child).
pid_t spawn(std::vector<const char*> argv, const int (&in)[2], const int (&out)[2],
            char** environment) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  argv.push_back(nullptr);
  pid_t pid = -1;
  posix_spawn(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv.data()), environment);
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  return pid;
}

// Reads what comes next, appending it to `into`; false at the end.
bool read_some(int fd, std::string& into) {
  char buffer[65536];
  const ssize_t n = read(fd, buffer, sizeof buffer);
  if (n <= 0) return false;
  into.append(buffer, static_cast<std::size_t>(n));
  return true;
}

// Reads until `into` holds `size` bytes, or with no size until nothing more
// has come for 100 ms; false at the end.
bool read_answer(int fd, std::string& into, std::optional<std::size_t> size) {
  if (size) {
    while (into.size() < *size) {
      if (!read_some(fd, into)) return false;
    }
    return true;
  }
  for (pollfd p{fd, POLLIN, 0}; poll(&p, 1, 100) > 0;) {
    if (!read_some(fd, into)) return false;
  }
  return true;
}

struct Run {
  double ms = 0;
  std::string output;
  std::vector<std::size_t> answered;  // the output's size at each wait
  bool ended = false;                 // with status 1, the keyboard's end
};

// The session from the program's start to its end; with `answers` (a run's
// sizes at its waits) each key is typed as soon as its answer is whole,
// else after 100 ms of quiet.
Run session(char** environment, const std::vector<std::size_t>* answers) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return {};
  Run run;
  const auto answer = [&](std::size_t i) -> std::optional<std::size_t> {
    if (answers == nullptr) return std::nullopt;
    return i < answers->size() ? std::optional((*answers)[i]) : std::nullopt;
  };
  const auto start = Clock::now();
  const pid_t pid = spawn({TOV_BINARY, "24", "1956,3,1"}, in, out, environment);
  bool open = read_answer(out[0], run.output, answer(0));  // the confirmation
  run.answered.push_back(run.output.size());
  for (const char* key : KEYS) {
    if (!open || write(in[1], key, 1) != 1) break;
    open = read_answer(out[0], run.output, answer(run.answered.size()));
    run.answered.push_back(run.output.size());
  }
  close(in[1]);
  while (read_some(out[0], run.output)) {
  }
  int status = 0;
  waitpid(pid, &status, 0);
  run.ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  close(out[0]);
  run.ended = open && WIFEXITED(status) && WEXITSTATUS(status) == 1;
  return run;
}

// cat of `file` into a pipe, read to its end.
double cat(const std::string& file) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) return 0;
  const auto start = Clock::now();
  const pid_t pid = spawn({"/bin/cat", file.c_str()}, in, out, environ);
  close(in[1]);
  std::string output;
  while (read_some(out[0], output)) {
  }
  waitpid(pid, nullptr, 0);
  close(out[0]);
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0 : values[values.size() / 2];
}

void piped_session_beside_cat(benchmark::State& state) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("tov-session-" + std::to_string(getpid())))
          .string();
  std::vector<std::string> variables = {"LANG=C.UTF-8", "MDELAY=0", "PATH=/usr/bin:/bin"};
  std::vector<char*> environment;
  for (std::string& v : variables) environment.push_back(v.data());
  environment.push_back(nullptr);
  // A first run at a human pace tells what each key's answer is.
  const Run paced = session(environment.data(), nullptr);
  std::ofstream(file, std::ios::binary) << paced.output;
  std::vector<double> sessions, cats, ratios;
  for (auto _ : state) {
    const Run run = session(environment.data(), &paced.answered);
    if (!paced.ended || !run.ended || run.output != paced.output) {
      state.SkipWithError("the session did not run as at a human pace");
      break;
    }
    const double cat_ms = cat(file);
    sessions.push_back(run.ms);
    cats.push_back(cat_ms);
    ratios.push_back(run.ms / cat_ms);
  }
  std::filesystem::remove(file);
  state.counters["session_ms"] = median(sessions);
  state.counters["cat_ms"] = median(cats);
  state.counters["ratio"] = median(ratios);
  state.counters["bytes"] = static_cast<double>(paced.output.size());
}
BENCHMARK(piped_session_beside_cat)->Iterations(20)->Unit(benchmark::kMillisecond);

}  // namespace

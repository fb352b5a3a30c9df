#include "platform/printer/cups_printer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <system_error>
#include <utility>
#include <vector>

#include "platform/codec_libraries.h"
#include "platform/printer/outside_signals.h"
#include "platform/printer/print_module.h"

namespace platform {
namespace {

// How long an end waits for the runs left to be written as files, beyond
// END_WAIT: only a disk that does not answer takes that long.
constexpr std::chrono::milliseconds WRITE_LIMIT{10000};
constexpr const char* ENDED_REASON = "the program ended before the print server took it";
constexpr const char* ENDED_UNCONFIRMED_REASON =
    "the program ended after the print server had the whole document, before it confirmed it";

static_assert(std::atomic<bool>::is_always_lock_free, "the signal handler reads atomics");

long long now_ms() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
}

constexpr long long NO_DEADLINE = -1;

// Waits until `fd` has input or its writer is gone, or `deadline`; whether it
// came. Async-signal-safe.
bool readable_by(int fd, long long deadline) {
  for (;;) {
    const long long left = deadline == NO_DEADLINE ? -1 : deadline - now_ms();
    if (deadline != NO_DEADLINE && left <= 0) return false;
    pollfd p{fd, POLLIN, 0};
    const int n = ::poll(&p, 1, static_cast<int>(left));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

// One byte to wake the reader of a pipe; a full pipe is awake already.
void poke(int fd) {
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t n = ::write(fd, &byte, 1);
  errno = saved_errno;
}

void drain(int fd) {
  char bytes[64];
  while (::read(fd, bytes, sizeof bytes) > 0) {
  }
}

void close_fd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

// Shared by the printer, its worker and its rescuer: either thread may
// outlive the printer, the worker in a job that does not end, the rescuer on
// a disk that does not answer.
struct CupsPrinter::State {
  State(QueueName q, RunFallback f) : queue(std::move(q)), fallback(std::move(f)) {
    if (::pipe2(attention, O_CLOEXEC | O_NONBLOCK) != 0) attention[0] = attention[1] = -1;
    if (::pipe2(done, O_CLOEXEC) != 0) done[0] = done[1] = -1;
  }
  ~State() {
    for (int* fd : {&attention[0], &attention[1], &done[0], &done[1]}) close_fd(*fd);
  }
  State(const State&) = delete;
  State& operator=(const State&) = delete;

  bool idle() const { return queued.empty() && !sending && !writing; }
  // Writes the run as page files; the line that tells why and how it went.
  std::string write_files(const PrintRun& run, const JobFailure& failure) const;

  const QueueName queue;
  const RunFallback fallback;
  // The program's thread takes it only with the outside signals held: an
  // ending signal's handler must never find it taken by its own thread.
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<const PrintRun>> queued;
  std::shared_ptr<const PrintRun> sending;
  // The whole document of the run being sent has gone to the server.
  std::atomic<bool> delivered{false};
  bool prepare = false;   // a run has begun: the worker asks the queue for its job
  bool prepared = false;  // and has asked, since the last run taken
  bool writing = false;   // the worker writes the files of a run the queue refused
  bool ending = false;    // the program ends: no more runs come
  bool rescued = false;   // the rescuer has taken the runs left: the worker writes nothing more
  bool worker_done = false;
  std::vector<std::string> failures;
  // The runs the rescuer wrote, freed with the state: at a signal the
  // program's thread may be stopped inside the allocator.
  std::deque<std::shared_ptr<const PrintRun>> rescued_runs;
  // Read by the rescuer: woken at the end, by a signal and by each run done.
  int attention[2]{-1, -1};
  // Its writing end is closed when the rescuer is done.
  int done[2]{-1, -1};
  std::atomic<bool> started{false};
  std::atomic<bool> signalled{false};
};

std::string CupsPrinter::State::write_files(const PrintRun& run, const JobFailure& failure) const {
  std::size_t unwritten = 0;
  for (const KeptPage& page : run.pages) {
    if (!fallback.write_page(page_image(page))) ++unwritten;
  }
  std::string line = std::string(PROGRAM_NAME) + ": \"" + run.title + "\" " +
                     (failure.maybe_printed ? "was not confirmed by " : "was not printed on ") +
                     describe(queue) + ": " + failure.reason + "; ";
  if (unwritten == 0) {
    line += failure.maybe_printed
                ? "its pages were written as files, and it may also have been printed"
                : "its pages were written as files instead";
  } else {
    line += std::to_string(unwritten) + " of its " + std::to_string(run.pages.size()) +
            " pages could not be written as files either";
  }
  return escaped(line);
}

CupsPrinter::CupsPrinter(QueueName queue, RunFallback fallback)
    : state_(std::make_shared<State>(std::move(queue), std::move(fallback))) {}

CupsPrinter::~CupsPrinter() {
  finish();
}

void CupsPrinter::run_begins() {
  const OutsideSignalsHeld held;
  if (!start()) return;
  {
    const std::lock_guard lock(state_->mutex);
    state_->prepare = true;
  }
  state_->changed.notify_all();
}

void CupsPrinter::take(PrintRun run) {
  if (run.pages.empty()) return;
  const OutsideSignalsHeld held;
  if (!start()) {
    std::string line = state_->write_files(run, {"the printer's threads could not be started"});
    state_->failures.push_back(std::move(line));
    if (state_->fallback.ring_bell) state_->fallback.ring_bell();
    return;
  }
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->ending) return;
    state_->queued.push_back(std::make_shared<const PrintRun>(std::move(run)));
  }
  state_->changed.notify_all();
}

// The worker and the rescuer, started with the first run; false when they
// cannot be, and the runs are then written as files at once. The libraries
// that write page files are loaded first, on the program's thread: the
// rescuer writes them at a signal, when the program's thread may hold the
// dynamic loader's lock.
bool CupsPrinter::start() {
  if (state_->started) return true;
  if (start_failed_ || state_->attention[0] < 0 || state_->done[0] < 0) return false;
  png_library();
  zlib_library();
  try {
    worker_ = std::thread(work, state_);
    rescuer_ = std::thread(rescue, state_);
  } catch (const std::system_error&) {
    start_failed_ = true;
    {
      const std::lock_guard lock(state_->mutex);
      state_->ending = true;
    }
    state_->changed.notify_all();
    if (worker_.joinable()) worker_.join();
    return false;
  }
  state_->started = true;
  return true;
}

// Sends the runs in the order taken; a run the queue refuses becomes files.
// With no run waiting, a run begun is prepared for. A run is sent with what
// was prepared only if no run has begun since; else, the preparing being for
// a run that was never taken, without.
void CupsPrinter::work(std::shared_ptr<State> state) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->changed.wait(lock,
                        [&] { return !state->queued.empty() || state->ending || state->prepare; });
    if (state->queued.empty() && state->prepare && !state->ending) {
      state->prepare = false;
      lock.unlock();
      prepare_through_module(state->queue, JOB_LIMIT);
      lock.lock();
      state->prepared = true;
      continue;
    }
    if (state->queued.empty() || state->rescued) break;
    // What was prepared is this run's unless a run has begun since.
    const bool prepared = state->prepared && !state->prepare;
    state->prepare = false;
    state->prepared = false;
    const std::shared_ptr<const PrintRun> run = state->queued.front();
    state->queued.pop_front();
    state->sending = run;
    state->delivered = false;
    lock.unlock();
    const std::optional<JobFailure> failure = print_through_module(
        state->queue, run->title, run->pages, JOB_LIMIT, prepared, &state->delivered);
    lock.lock();
    if (state->rescued) break;  // the rescuer has written it
    if (failure) {
      state->writing = true;
      lock.unlock();
      std::string line = state->write_files(*run, *failure);
      // Rung while the rescuer still waits for the writing: once it is done
      // the program may end, and the machine that rings is gone.
      if (state->fallback.ring_bell) state->fallback.ring_bell();
      lock.lock();
      state->writing = false;
      state->failures.push_back(std::move(line));
    }
    state->sending.reset();
    lock.unlock();
    state->changed.notify_all();
    poke(state->attention[1]);
    lock.lock();
  }
  state->worker_done = true;
}

// Waits for the end, then writes what the queue has not taken as files and
// tells every line. At the end of the program the queue is given END_WAIT
// first; at a signal, nothing.
void CupsPrinter::rescue(std::shared_ptr<State> state) {
  const int wake = state->attention[0];
  const auto asked = [&] {
    const std::lock_guard lock(state->mutex);
    return state->ending || state->signalled;
  };
  while (!asked()) {
    readable_by(wake, NO_DEADLINE);
    drain(wake);
  }
  const long long deadline = now_ms() + END_WAIT.count();
  for (;;) {
    {
      const std::lock_guard lock(state->mutex);
      if (state->signalled || state->idle()) break;
    }
    if (!readable_by(wake, deadline)) break;
    drain(wake);
  }
  std::unique_lock lock(state->mutex);
  state->rescued = true;
  state->changed.wait_for(lock, WRITE_LIMIT, [&] { return !state->writing; });
  std::deque<std::shared_ptr<const PrintRun>> left = std::exchange(state->queued, {});
  // The run being sent, if its document went out whole, may still be printed.
  const bool unconfirmed = state->sending && !state->writing && state->delivered;
  if (state->sending && !state->writing) left.push_front(state->sending);
  std::vector<std::string> lines = std::exchange(state->failures, {});
  const bool signalled = state->signalled;
  lock.unlock();
  state->changed.notify_all();
  for (const auto& run : left) {
    const bool sent = unconfirmed && run == left.front();
    lines.push_back(state->write_files(
        *run, sent ? JobFailure{ENDED_UNCONFIRMED_REASON, true} : JobFailure{ENDED_REASON}));
  }
  if (!left.empty() && !signalled && state->fallback.ring_bell) state->fallback.ring_bell();
  if (state->fallback.tell) {
    for (const std::string& line : lines) state->fallback.tell(line);
  }
  lock.lock();
  state->rescued_runs = std::move(left);
  close_fd(state->done[1]);
}

void CupsPrinter::finish() {
  if (!rescuer_.joinable()) {
    if (state_->fallback.tell) {
      for (const std::string& line : std::exchange(state_->failures, {}))
        state_->fallback.tell(line);
    }
    return;
  }
  {
    const OutsideSignalsHeld held;
    const std::lock_guard lock(state_->mutex);
    state_->ending = true;
  }
  state_->changed.notify_all();
  poke(state_->attention[1]);
  // A signal meanwhile ends the program through end_now.
  if (readable_by(state_->done[0], now_ms() + (END_WAIT + WRITE_LIMIT).count())) {
    rescuer_.join();
  } else {
    rescuer_.detach();
  }
  bool worker_done = false;
  {
    const OutsideSignalsHeld held;
    const std::lock_guard lock(state_->mutex);
    worker_done = state_->worker_done;
  }
  // A worker still in a job is left to end with the process.
  if (worker_done) {
    worker_.join();
  } else {
    worker_.detach();
  }
}

void CupsPrinter::end_now(void* printer) {
  State& state = *static_cast<CupsPrinter*>(printer)->state_;
  if (!state.started) return;
  state.signalled = true;
  poke(state.attention[1]);
  readable_by(state.done[0], now_ms() + WRITE_LIMIT.count());
}

}  // namespace platform

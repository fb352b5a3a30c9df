#include "platform/printer/cups_printer.h"

#include <signal.h>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <utility>

#include "platform/printer/print_module.h"

namespace platform {
namespace {

// Beyond a job's own limit, what finish() allows for the worker to write a
// failed run's files.
constexpr std::chrono::milliseconds FALLBACK_ALLOWANCE{2000};

}  // namespace

// Shared with the worker, which outlives the printer when it overruns.
struct CupsPrinter::State {
  std::mutex mutex;
  std::condition_variable changed;
  std::deque<std::shared_ptr<const PrintRun>> queued;
  std::shared_ptr<const PrintRun> sending;
  bool stopping = false;
  // Set when finish() gave up on the worker: it then touches nothing else.
  bool abandoned = false;
  std::vector<std::string> failures;
};

CupsPrinter::CupsPrinter(QueueName queue, std::function<bool(const RgbImage&)> write_page,
                         std::function<void()> ring_bell)
    : queue_(std::move(queue)),
      write_page_(std::move(write_page)),
      ring_bell_(std::move(ring_bell)),
      state_(std::make_shared<State>()) {}

CupsPrinter::~CupsPrinter() {
  finish();
}

void CupsPrinter::take(PrintRun run) {
  if (run.pages.empty()) return;
  {
    const std::lock_guard lock(state_->mutex);
    if (state_->stopping) return;
    state_->queued.push_back(std::make_shared<const PrintRun>(std::move(run)));
  }
  state_->changed.notify_all();
  if (worker_.joinable()) return;
  // Signals from outside stay with the thread that owns the terminal; a
  // fault of the worker's own still reaches it.
  sigset_t outside;
  sigset_t previous;
  sigfillset(&outside);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT}) sigdelset(&outside, fault);
  pthread_sigmask(SIG_BLOCK, &outside, &previous);
  worker_ = std::thread(work, state_, queue_, this);
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

// Sends the runs in the order taken. The printer is reached only while the
// state says it has not given up on the worker.
void CupsPrinter::work(std::shared_ptr<State> state, QueueName queue, CupsPrinter* printer) {
  std::unique_lock lock(state->mutex);
  for (;;) {
    state->changed.wait(lock, [&] { return !state->queued.empty() || state->stopping; });
    if (state->queued.empty() || state->abandoned) return;
    const std::shared_ptr<const PrintRun> run = state->queued.front();
    state->queued.pop_front();
    state->sending = run;
    lock.unlock();
    const std::optional<std::string> failure =
        print_through_module(queue, run->title, run->pages, JOB_LIMIT);
    lock.lock();
    if (state->abandoned) return;
    if (failure) printer->fall_back(*run, *failure);
    state->sending.reset();
    state->changed.notify_all();
  }
}

void CupsPrinter::fall_back(const PrintRun& run, const std::string& reason) {
  std::size_t unwritten = 0;
  for (const RgbImage& page : run.pages) {
    if (!write_page_(page)) ++unwritten;
  }
  if (ring_bell_) ring_bell_();
  std::string line = std::string(PROGRAM_NAME) + ": \"" + run.title + "\" was not printed on " +
                     describe(queue_) + ": " + reason + "; ";
  if (unwritten == 0) {
    line += "its pages were written as files instead";
  } else {
    line += std::to_string(unwritten) + " of its " + std::to_string(run.pages.size()) +
            " pages could not be written as files either";
  }
  state_->failures.push_back(std::move(line));
}

std::vector<std::string> CupsPrinter::finish() {
  std::unique_lock lock(state_->mutex);
  if (!worker_.joinable()) return std::exchange(state_->failures, {});
  state_->stopping = true;
  state_->changed.notify_all();
  const std::size_t runs = state_->queued.size() + (state_->sending ? 1U : 0U);
  const auto deadline =
      std::chrono::steady_clock::now() + (JOB_LIMIT + FALLBACK_ALLOWANCE) * static_cast<int>(runs);
  const bool idle = state_->changed.wait_until(
      lock, deadline, [&] { return state_->queued.empty() && !state_->sending; });
  if (idle) {
    lock.unlock();
    worker_.join();
    return std::exchange(state_->failures, {});
  }
  // The worker is stuck in a job: its runs become files here, and it is left
  // to end with the process.
  state_->abandoned = true;
  std::deque<std::shared_ptr<const PrintRun>> left = std::exchange(state_->queued, {});
  if (state_->sending) left.push_front(std::exchange(state_->sending, nullptr));
  for (const auto& run : left) fall_back(*run, "the print server did not answer in time");
  worker_.detach();
  return std::exchange(state_->failures, {});
}

}  // namespace platform

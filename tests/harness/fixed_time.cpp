#include "harness/fixed_time.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>

namespace harness {

namespace {
constexpr const char* FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";

// The memory as the faketime command leaves it: no tick or file position
// yet, and each start time (real, monotonic, raw monotonic, boot) marked as
// not yet taken by a nanosecond count of -1. All zeros would read as a start
// at the epoch, which puts a program that takes the start from there decades
// ahead (a program linking libcups does).
struct SharedClock {
  std::int64_t ticks = 0;
  std::int64_t file_index = 0;
  struct {
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = -1;
  } start_times[4];
};
constexpr SharedClock UNSET_CLOCK{};

std::string semaphore_name() {
  return "/tov_faketime_sem_" + std::to_string(::getpid());
}
std::string memory_name() {
  return "/tov_faketime_shm_" + std::to_string(::getpid());
}

void remove_shared_clock() {
  ::sem_unlink(semaphore_name().c_str());
  ::shm_unlink(memory_name().c_str());
}

// The semaphore and shared memory that the preloaded library of every program
// this process starts uses, made once. Left to itself, the library makes a
// pair named after each program's process id and leaves it behind when the
// program is killed; a later program that gets the same id and finds only the
// memory of such a pair exits at once ("shm_open failed: File exists").
// Given a pair, it makes none. Empty when the pair cannot be made.
std::string shared_clock() {
  static const std::string pair = [] {
    // Open to every user: some tests run the program as another user, which
    // otherwise is refused the pair and exits.
    sem_t* semaphore = ::sem_open(semaphore_name().c_str(), O_CREAT, 0666, 1);
    if (semaphore == SEM_FAILED) return std::string();
    ::sem_close(semaphore);
    const std::string semaphore_file = "/dev/shm/sem." + semaphore_name().substr(1);
    const int memory = ::shm_open(memory_name().c_str(), O_CREAT | O_RDWR, 0666);
    const bool usable = memory >= 0 && ::ftruncate(memory, 4096) == 0 &&
                        ::pwrite(memory, &UNSET_CLOCK, sizeof UNSET_CLOCK, 0) ==
                            static_cast<ssize_t>(sizeof UNSET_CLOCK) &&
                        ::fchmod(memory, 0666) == 0 && ::chmod(semaphore_file.c_str(), 0666) == 0;
    if (memory >= 0) ::close(memory);
    if (!usable) {
      remove_shared_clock();
      return std::string();
    }
    std::atexit(remove_shared_clock);
    return semaphore_name() + " " + memory_name();
  }();
  return pair;
}
}  // namespace

bool fixed_time_available() {
  return std::filesystem::exists(FAKETIME_LIBRARY);
}

std::string fixed_time(const std::string& moment) {
  const std::string shared = shared_clock();
  return std::string("LD_PRELOAD=") + FAKETIME_LIBRARY + " FAKETIME='" + moment + "' " +
         (shared.empty() ? "" : "FAKETIME_SHARED='" + shared + "' ") +
         "ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 ";
}

}  // namespace harness

#include "platform/printer/print_module.h"

#include <dlfcn.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include <filesystem>

namespace platform {
namespace {

namespace fs = std::filesystem;

struct Module {
  PrintJobEntry entry = nullptr;
  PrepareJobEntry prepare = nullptr;
  std::string why_not;
};

// Where the module may be: beside the program (a build tree), then where the
// install puts it relative to the program. Both follow from the program's
// own file, never from the current directory or the environment.
std::vector<fs::path> module_places() {
  std::error_code error;
  const fs::path program = fs::canonical("/proc/self/exe", error);
  if (error) return {};
  const fs::path directory = program.parent_path();
  return {directory / PRINT_MODULE_FILE,
          (directory / TOV_PRINT_MODULE_DIR / PRINT_MODULE_FILE).lexically_normal()};
}

// The heap keeps what the screens before the run were made in; given back
// before the module comes, the module's libraries and the worker's own heap
// do not add to it (about 0.1 MB of a run's peak).
void return_free_memory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

Module load_module() {
  return_free_memory();
  const std::vector<fs::path> places = module_places();
  if (places.empty()) return {nullptr, nullptr, "the program's own file cannot be found"};
  std::string why_not = std::string("the printing module ") + PRINT_MODULE_FILE +
                        " is neither beside the program nor in " +
                        places.back().parent_path().string();
  for (const fs::path& place : places) {
    std::error_code error;
    if (!fs::exists(place, error)) continue;
    // Kept loaded for the rest of the program: its libraries may leave
    // threads or handlers behind.
    void* handle = dlopen(place.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      why_not = "the printing module cannot be loaded: " + std::string(dlerror());
      continue;
    }
    void* entry = dlsym(handle, PRINT_MODULE_ENTRY);
    void* prepare = dlsym(handle, PREPARE_MODULE_ENTRY);
    if (entry != nullptr && prepare != nullptr) {
      return {
          reinterpret_cast<PrintJobEntry>(entry), reinterpret_cast<PrepareJobEntry>(prepare), {}};
    }
    why_not = "the printing module " + place.string() + " has no entry " +
              (entry == nullptr ? PRINT_MODULE_ENTRY : PREPARE_MODULE_ENTRY);
    dlclose(handle);
  }
  return {nullptr, nullptr, why_not};
}

const Module& module() {
  static const Module loaded = load_module();
  return loaded;
}

}  // namespace

std::optional<JobFailure> print_through_module(const QueueName& queue, const std::string& title,
                                               const std::vector<KeptPage>& pages,
                                               std::chrono::milliseconds limit, bool prepared,
                                               std::atomic<bool>* delivered) {
  const Module& loaded = module();
  if (loaded.entry == nullptr) return JobFailure{loaded.why_not};
  const PrintJob job{&queue, &title, &pages, limit, prepared, delivered};
  std::optional<JobFailure> failure;
  loaded.entry(&job, &failure);
  return failure;
}

void prepare_through_module(const QueueName& queue, std::chrono::milliseconds limit) {
  const Module& loaded = module();
  if (loaded.prepare == nullptr) return;
  const PrintJob job{&queue, nullptr, nullptr, limit};
  loaded.prepare(&job);
}

}  // namespace platform

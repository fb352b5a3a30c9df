/*
 * Shares one machine process-wide through a plain pointer.
 */
#include "platform/machine.h"

#include <cstdlib>

namespace platform {
namespace {
Machine* installed = nullptr;
}

Machine& machine() {
  if (installed == nullptr) std::abort();
  return *installed;
}

void install(Machine& m) {
  // Not owned: m must outlive its use.
  installed = &m;
}

}  // namespace platform

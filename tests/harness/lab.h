// What the end-to-end tests need of the test lab (the terminals, the
// browser, libfaketime), which scripts/install-deps installs.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace harness {

// Where `missing` names what a test needs and is not there, skips the test;
// in CI (CI set in the environment), which installs the whole lab first,
// fails it, so that a lab that broke does not pass as skipped tests. For a
// fixture's SetUp, after which gtest runs no test skipped or failed; a test
// body checks IsSkipped() and HasFatalFailure() itself.
inline void require(const std::string& missing) {
  if (missing.empty()) return;
  const char* ci = std::getenv("CI");
  if (ci != nullptr && *ci != '\0' && std::string(ci) != "false") {
    FAIL() << "needs " << missing << ", which scripts/install-deps installs";
  }
  GTEST_SKIP() << "needs " << missing << " (scripts/install-deps)";
}

}  // namespace harness

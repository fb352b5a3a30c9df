// What the end-to-end tests need of the test lab (the terminals, the
// browser, libfaketime), which scripts/install-deps installs, and the moment
// they fix the program's clock at.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/machine.h"

namespace harness {

// The real program's clock starts at FIXED_TIME (by fixed_time), and the
// in-process sessions its screens are compared with run on FIXED_DATE, the
// same day (a Sunday).
inline constexpr const char* FIXED_TIME = "@2026-03-15 12:00:00";
inline constexpr platform::SystemDate FIXED_DATE{2026, 3, 15, 1};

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

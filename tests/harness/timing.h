// Whether a test's bounds of milliseconds mean anything in this build. A
// sanitizer build runs several times slower, with a spread no such bound
// survives under load: there the tests check what happens, and the optimised
// builds check how long it takes as well.
#pragma once

namespace harness {

#ifdef TOV_SANITIZED
inline constexpr bool TIMES_CHECKED = false;
#else
inline constexpr bool TIMES_CHECKED = true;
#endif

}  // namespace harness

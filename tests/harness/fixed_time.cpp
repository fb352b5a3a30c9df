#include "harness/fixed_time.h"

#include <filesystem>

namespace harness {

namespace {
constexpr const char* FAKETIME_LIBRARY = "/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1";
}

bool fixed_time_available() {
  return std::filesystem::exists(FAKETIME_LIBRARY);
}

std::string fixed_time(const std::string& moment) {
  return std::string("LD_PRELOAD=") + FAKETIME_LIBRARY + " FAKETIME='" + moment +
         "' ASAN_OPTIONS=$ASAN_OPTIONS:verify_asan_link_order=0 ";
}

}  // namespace harness

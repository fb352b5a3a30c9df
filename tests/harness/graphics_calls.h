// Decodes the graphics calls a session recorded into readable drawing steps.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/test_machine.h"

namespace harness {

struct Drawing {
  std::string what;  // "init", "clear", "colour", "interior", "escape", "line", "box", "circle"
  std::vector<int> values;  // the element's parameters
  int colour;               // the line colour in force
  bool operator==(const Drawing&) const = default;
};

// One element's class, id and parameters, read from its bytes exactly as the
// driver would (word 0 = n + 4, header, n, parameters).
struct ElementWords {
  int element_class;
  int id;
  std::vector<int> parameters;
};
ElementWords decode_element(const std::vector<std::uint8_t>& bytes);

// Every call in order; the three colour elements of one gfx_colour are one
// "colour" step.
std::vector<Drawing> drawings(const platform::TestMachine& m);
// Only the steps of one kind.
std::vector<Drawing> drawings_of(const platform::TestMachine& m, const std::string& what);

}  // namespace harness

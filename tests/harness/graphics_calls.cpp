/*
 * Turns recorded graphics calls back into named steps that a test can compare. drawings walks the
 * calls in order, decodes each element's bytes with decode_element, names it with name_of and
 * attaches the line colour then in force; drawings_of filters that list. Malformed elements throw
 * rather than being skipped.
 */
#include "harness/graphics_calls.h"

#include <stdexcept>

#include "platform/graphics_protocol.h"

namespace harness {

namespace {

namespace protocol = graphics_protocol;

// Reads the 16-bit word with index i, low byte first and signed: the bytes FE FF give -2.
int word(const std::vector<std::uint8_t>& b, std::size_t i) {
  if (2 * i + 1 >= b.size()) throw std::out_of_range("element too short");
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(b[2 * i] | b[2 * i + 1] << 8));
}

std::string name_of(protocol::ElementCode code) {
  if (code == protocol::DISJOINT_POLYLINE) return "line";
  if (code == protocol::RECTANGLE) return "box";
  if (code == protocol::CIRCLE) return "circle";
  if (code == protocol::LINE_COLOUR) return "colour";
  // An empty name makes drawings leave the element out.
  if (code == protocol::FILL_COLOUR || code == protocol::EDGE_WIDTH) return "";  // part of "colour"
  if (code == protocol::INTERIOR_STYLE) return "interior";
  if (code == protocol::ESCAPE) return "escape";
  return "unknown";
}

}  // namespace

ElementWords decode_element(const std::vector<std::uint8_t>& bytes) {
  const int header = word(bytes, 1);
  const int n = word(bytes, 2);
  // n counts parameter bytes: two parameters give n = 4, a first word of 8, and parameters in
  // words 3 and 4.
  if (word(bytes, 0) != n + 4 || (header & protocol::LONG_FORM) != protocol::LONG_FORM) {
    throw std::runtime_error("bad element");
  }
  // word sign-extended the header; the mask brings back its plain 16 bits.
  const protocol::ElementCode code = protocol::code_of_header(header & 0xFFFF);
  ElementWords e{code.element_class, code.id, {}};
  for (int i = 0; i < n / 2; ++i)
    e.parameters.push_back(word(bytes, 3 + static_cast<std::size_t>(i)));
  return e;
}

std::vector<Drawing> drawings(const platform::TestMachine& m) {
  std::vector<Drawing> out;
  int colour = 0;
  for (const platform::GraphicsCall& call : m.graphics) {
    if (call.function_code == protocol::INITIALISE) {
      out.push_back({"init", {}, colour});
    } else if (call.function_code == protocol::CLEAR) {
      out.push_back({"clear", {}, colour});
    } else {
      const ElementWords e = decode_element(call.element);
      const std::string what = name_of({e.element_class, e.id});
      if (what.empty()) continue;
      // The colour step itself already carries the new colour, and later steps keep it, even
      // across a clear.
      if (what == "colour") colour = e.parameters.at(0);
      out.push_back({what, e.parameters, colour});
    }
  }
  return out;
}

std::vector<Drawing> drawings_of(const platform::TestMachine& m, const std::string& what) {
  std::vector<Drawing> out;
  for (const Drawing& d : drawings(m)) {
    if (d.what == what) out.push_back(d);
  }
  return out;
}

}  // namespace harness

// For parsers of bytes that come in pieces (a terminal's replies, read as
// they arrive): the outcome must not depend on where the reads split the
// bytes, and the keys passed on must be the input's own bytes, in order.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "finding.h"

// `take(input, result, keys)` takes what it can from the front of `input`
// into `result` and passes other bytes on to `keys`, leaving in `input` what
// waits for more.
template <class Result, class Take>
void check_every_split(std::string_view input, Take take) {
  struct Outcome {
    Result result;
    std::string keys;  // and what was left waiting at the end
    bool operator==(const Outcome&) const = default;
  };
  const auto parse = [&](const std::vector<std::string_view>& pieces) {
    Outcome outcome;
    std::string waiting;
    for (std::string_view piece : pieces) {
      waiting.append(piece);
      take(waiting, outcome.result, outcome.keys);
    }
    outcome.keys += waiting;
    return outcome;
  };
  const Outcome whole = parse({input});
  std::size_t at = 0;
  for (char c : whole.keys) {
    at = input.find(c, at);
    if (at == std::string_view::npos) finding("a key that is not the input's, or out of order");
    ++at;
  }
  for (std::size_t k = 1; k < input.size(); ++k) {
    if (!(parse({input.substr(0, k), input.substr(k)}) == whole)) {
      finding("read in two pieces split at " + std::to_string(k) + ", another outcome");
    }
  }
  std::vector<std::string_view> bytes;
  for (std::size_t i = 0; i < input.size(); ++i) bytes.push_back(input.substr(i, 1));
  if (!(parse(bytes) == whole)) finding("read byte by byte, another outcome");
}

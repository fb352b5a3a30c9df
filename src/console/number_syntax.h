// The number syntax of typed entries and the command line: an optional minus
// ("-" or full-width), then half- or full-width digits and nothing else.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

// The value, or nothing when the text is not a number (also when its value
// lies outside the signed 32-bit range).
std::optional<std::int32_t> convert_number(std::string_view text);
// The same, but a number beyond the signed 32-bit range gives the end of the
// range it passes.
std::optional<std::int32_t> convert_number_clamped(std::string_view text);

// Console output: every operation writes its exact bytes to the console.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console_state.h"

void locate(std::int32_t row, std::int32_t column);
void print_text(std::string_view text);
void print_number(std::int32_t n);
// The same for counts that may pass 32 bits, such as days since birth.
void print_number(std::int64_t n);
void print_number_2col(std::int32_t n);
void print_reverse(std::string_view text);
void clear_screen();
void new_line();
void beep();
void cursor_on();
void cursor_off();

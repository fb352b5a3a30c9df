#include "devices/printer.h"

#include "console/fatal_error.h"
#include "platform/machine.h"

HardcopyRequest hardcopy_block;
bool region_set = false;

namespace {

constexpr int QUERY_FUNCTION = 0xF0;
constexpr int FUNCTION_REQUEST = 1;
constexpr int FUNCTION_FINISH = 2;
// The two further values passed with every call to interrupt 0x95.
constexpr int FURTHER_VALUE_1 = 0;
constexpr int FURTHER_VALUE_2 = 1;
constexpr std::int32_t CODE_REGION_BIT = 128;
constexpr std::int32_t CODE_WITH_MODE = 162;
constexpr std::int32_t CODE_WITHOUT_MODE = 163;
constexpr std::uint8_t CARRIAGE_RETURN = 13;

void put_byte(std::size_t offset, std::int32_t value) {
  if (offset >= hardcopy_block.bytes.size()) index_guard_failed();
  hardcopy_block.bytes[offset] = static_cast<std::uint8_t>(value & 0xFF);
}

void put_word(std::size_t offset, std::int32_t value) {
  put_byte(offset, value);
  put_byte(offset + 1, value >> 8);
}

}  // namespace

// Stores the region of the next hard copy.
void hardcopy_set_region(std::int32_t left, std::int32_t top, std::int32_t right,
                         std::int32_t bottom) {
  put_word(2, left);
  put_word(4, top);
  put_word(6, right);
  put_word(8, bottom);
  region_set = true;
}

// Whether the printer service answers the mode query with status 0.
bool hardcopy_mode_query() {
  return platform::machine().printer_query(QUERY_FUNCTION) == 0;
}

// Hands the request block to the service; without a region the code loses
// its region bit.
void hardcopy_request(std::int32_t code) {
  put_byte(0, region_set ? code : code - CODE_REGION_BIT);
  put_byte(1, 1);
  platform::machine().printer_interrupt(FUNCTION_REQUEST, FURTHER_VALUE_1, FURTHER_VALUE_2,
                                        hardcopy_block.bytes);
}

// Lets the service complete the copy; the region is used up.
void hardcopy_finish() {
  platform::machine().printer_interrupt(FUNCTION_FINISH, FURTHER_VALUE_1, FURTHER_VALUE_2, {});
  region_set = false;
}

// One character to the standard printer device, lead byte first.
void printer_put_char(std::uint16_t code) {
  if (code > 0xFF) platform::machine().printer_put(static_cast<std::uint8_t>(code >> 8));
  platform::machine().printer_put(static_cast<std::uint8_t>(code & 0xFF));
}

// One complete hard copy of the screen, ended by a CR on the printer.
void hardcopy_screen() {
  hardcopy_request(hardcopy_mode_query() ? CODE_WITH_MODE : CODE_WITHOUT_MODE);
  hardcopy_finish();
  printer_put_char(CARRIAGE_RETURN);
}

void reset_printer_globals() {
  hardcopy_block = HardcopyRequest{};
  region_set = false;
}

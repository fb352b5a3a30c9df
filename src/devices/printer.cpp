#include "devices/printer.h"

#include "console/fatal_error.h"
#include "platform/machine.h"

namespace {

namespace protocol = printer_protocol;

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
  put_word(protocol::LEFT_AT, left);
  put_word(protocol::TOP_AT, top);
  put_word(protocol::RIGHT_AT, right);
  put_word(protocol::BOTTOM_AT, bottom);
  region_set = true;
}

// Whether the printer service answers the mode query with status 0.
bool hardcopy_mode_query() {
  return platform::machine().printer_query(protocol::QUERY_MODE) == 0;
}

// Hands the request block to the service; without a region the code loses
// its region bit.
void hardcopy_request(std::int32_t code) {
  put_byte(protocol::CODE_AT, region_set ? code : code - protocol::REGION_BIT);
  put_byte(protocol::CONSTANT_AT, protocol::CONSTANT);
  platform::machine().printer_interrupt(protocol::REQUEST, protocol::FURTHER_VALUE_1,
                                        protocol::FURTHER_VALUE_2, hardcopy_block.bytes);
}

// Lets the service complete the copy; the region is used up.
void hardcopy_finish() {
  platform::machine().printer_interrupt(protocol::FINISH, protocol::FURTHER_VALUE_1,
                                        protocol::FURTHER_VALUE_2, {});
  region_set = false;
}

// One character to the standard printer device, lead byte first.
void printer_put_char(std::uint16_t code) {
  if (code > 0xFF) platform::machine().printer_put(static_cast<std::uint8_t>(code >> 8));
  platform::machine().printer_put(static_cast<std::uint8_t>(code & 0xFF));
}

// One complete hard copy of the screen, ended by a CR on the printer.
void hardcopy_screen() {
  hardcopy_request(hardcopy_mode_query() ? protocol::CODE_WITH_MODE : protocol::CODE_WITHOUT_MODE);
  hardcopy_finish();
  printer_put_char(protocol::END_OF_COPY);
}

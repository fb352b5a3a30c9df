/*
 * Keeps the dot mode and does nothing else: queries answer 0, requests and bytes are dropped.
 */
#include "platform/printer_service.h"

namespace platform {

void PrinterService::set_dot_mode(int dot_mode) { dot_mode_ = dot_mode; }

int PrinterService::query(int) { return 0; }

void PrinterService::interrupt(int, int, int, std::span<const std::uint8_t>) {}

void PrinterService::put(std::uint8_t) {}

}  // namespace platform

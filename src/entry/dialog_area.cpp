/*
 * Moves the cursor to each row and overprints it with full-width spaces.
 */
#include "entry/dialog_area.h"

#include <cstdint>

#include "console/console_output.h"

void clear_dialog_area() {
  for (std::int32_t row = 18; row <= 20; ++row) {
    locate(row, 14);
    print_text("　　　　　　　　　　　　　　　　　　　　");
  }
}

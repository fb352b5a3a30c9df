// The diagnosis of a day of the charted month.
#pragma once

#include <cstdint>

// The day of chart_month being diagnosed, 1 to 31 once accepted.
extern std::int32_t diag_date;

// Asks for days and diagnoses them until ESC.
void diagnosis_dialog();
// Blanks rows 17 to 23.
void clear_diagnosis_area();

// The diagnosis of a day of the charted month.
#pragma once

#include "diagnosis/diagnosis_state.h"

// Asks for days and diagnoses them until ESC.
void diagnosis_dialog();
// Blanks rows 17 to 23.
void clear_diagnosis_area();

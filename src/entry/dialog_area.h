// The area below a dialog's question, which the birthday, month and
// diagnosis dialogs all blank when they are done with it.
#pragma once

// Blanks rows 18 to 20 from column 14.
void clear_dialog_area();

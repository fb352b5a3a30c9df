// The diagnosis of a day of the charted month.
#pragma once

void diagnosis_dialog();

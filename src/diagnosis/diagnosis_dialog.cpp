#include "diagnosis/diagnosis_dialog.h"

void diagnosis_dialog() {}

#include "diagnosis/caution_days.h"

void show_caution_days() {}

// The explanation pages beside the caution-day box.
#pragma once

#include "app/app_state.h"

void show_explanation_page();

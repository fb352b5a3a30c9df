// The caution-day summary under the chart.
#pragma once

#include "diagnosis/diagnosis_state.h"

// Writes the yellow box with each rhythm's caution days of chart_month.
void show_caution_days();

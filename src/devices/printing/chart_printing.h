// Printing the chart: a memo under the chart, the paper prompt, and one hard
// copy per month for one month or several.
#pragma once

#include "devices/device_state.h"

void print_chart();

// The caution-day summary under the chart.
#pragma once

void show_caution_days();

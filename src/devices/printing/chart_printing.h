// Printing the chart: a memo under the chart, the paper prompt, and one hard
// copy per month for one month or several.
#pragma once

#include <string>

// The memo shown under the chart instead of the birthday line while printing.
extern std::string print_memo;

void print_chart();

void reset_chart_printing_globals();

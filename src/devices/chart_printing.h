// Printing the chart, one month or several.
#pragma once

void print_chart();

/*
 * Defines print_chart with an empty body, so calling it does nothing.
 */
#include "devices/chart_printing.h"

void print_chart() {}

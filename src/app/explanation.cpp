#include "app/explanation.h"

std::uint16_t explanation_line = 0;

void show_explanation_page() {}

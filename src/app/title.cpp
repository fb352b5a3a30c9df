#include "app/title.h"

void show_title() {}

// The title screen.
#pragma once

void show_title();

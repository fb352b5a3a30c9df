// The title screen.
#pragma once

// Writes the title over whatever the screen shows; neither clears nor waits.
void show_title();
// The five nested rectangles around the block letters.
void draw_title_frame();

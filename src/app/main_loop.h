// The top level: title, dialogs, chart and the keys of the chart screen.
#pragma once

// Runs from the title on; the only place that catches a restart to the top
// and a quit.
[[noreturn]] void main_loop();

/*
 * Ends the program by throwing ProgramExit, so destructors run on the way to the outermost level.
 */
#include "console/fatal_error.h"

#include "console/console_output.h"

void fatal_error(std::string_view message) {
  print_text(message);
  new_line();
  beep();
  throw ProgramExit{1};
}

void end_program() {
  fatal_error("");
}

void division_guard_failed() {
  fatal_error("ゼロで除算しました。");
}

void index_guard_failed() {
  fatal_error("配列要素番号が異常です。");
}

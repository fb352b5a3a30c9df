/*
 * Carries the process from its start to its exit status and sets up what the first drawing needs.
 * run_program obtains storage, resets the globals and hands control to main_loop, which comes back
 * here by an exception. main_loop in turn calls one_time_initialisation on a pass that finds
 * init_done false. That step ends with a chart for the current month, drawn before the title is
 * written over it.
 */
#include "app/start_up.h"

#include <new>

#include "app/explanation.h"
#include "app/main_loop.h"
#include "chart/chart_graphics.h"
#include "console/console_output.h"
#include "console/delay.h"
#include "console/fatal_error.h"
#include "console/keyboard.h"
#include "console/line_editor.h"
#include "core/program_state.h"
#include "devices/graphics.h"
#include "devices/printer.h"
#include "devices/printing/chart_printing.h"
#include "diagnosis/caution_days.h"
#include "diagnosis/diagnosis_dialog.h"
#include "model/date_state.h"
#include "model/rhythm.h"
#include "platform/machine.h"

namespace {

// Stands in for the birth date when none has been confirmed, so that the curves have a day number
// to start from.
constexpr Date DEMONSTRATION_BIRTHDAY{1956, 2, 29};

}  // namespace

void reset_globals() {
  program_state = ProgramState{};
  console_state = ConsoleState{};
  app_state = AppState{};
  date_state = DateState{};
  model_state = ModelState{};
  diagnosis_state = DiagnosisState{};
  device_state = DeviceState{};
}

namespace {

void out_of_memory() {
  platform::machine().console_write("メモリ不足です｡\r\n\a");
}

}  // namespace

// The status starts at 1 and keeps that value when storage is refused or memory runs out. A
// ProgramExit replaces it with its own.
int run_program() {
  platform::Machine& m = platform::machine();
  int status = 1;
  try {
    if (!m.obtain_storage()) {
      out_of_memory();
    } else {
      reset_globals();
      command_tail = m.command_tail();
      m.take_interrupt();  // an interrupt before this point is forgotten
      set_delay_unit();
      main_loop();
    }
  } catch (const ProgramExit& e) {
    status = e.status;
  } catch (const std::bad_alloc&) {
    out_of_memory();
  }
  m.end_process(status);
  // Reached where end_process comes back to its caller, which then still gets the status.
  return status;
}

void one_time_initialisation() {
  interrupt_key_active = true;
  platform::machine().enable_interrupt_key();
  parse_command_line();
  // Parsing comes first, so that whatever it leaves in dot_mode is what the machine is given here.
  platform::machine().set_dot_mode(dot_mode);
  gfx_init();
  gfx_escape(7);
  draw_startup_chart();
}

void draw_startup_chart() {
  gfx_clear();
  clear_screen();
  // work_date is scratch space here: it holds the birth date for one day_number call and is
  // overwritten below with the first of the month.
  work_date = entry_state == ENTRY_CONFIRMED ? birth_date : DEMONSTRATION_BIRTHDAY;
  birth_day_number = day_number(work_date);
  const platform::SystemDate now = platform::machine().system_date();
  today = Today{now.year, now.month, now.day, now.weekday};
  work_date = Date{today.year, today.month, 1};
  chart_month = ChartMonth{today.year, today.month};
  // plot_rhythm_curve works from the difference between this number and birth_day_number, so both
  // must be set before draw_curves.
  chart_first_day_number = day_number(work_date);
  draw_chart_grid();
  draw_curves();
}

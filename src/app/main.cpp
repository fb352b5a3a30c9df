/*
 * Installs the real machine first, because run_program reaches it through platform::machine().
 */
#include "app/start_up.h"
#include "platform/real_machine.h"

int main(int argc, char** argv) {
  platform::RealMachine machine(argc, argv);
  platform::install(machine);
  return run_program();
}

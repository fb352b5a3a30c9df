/*
 * Plays a terminal through two pipes, one preloaded with answers to read, the other collecting
 * what is written to the screen.
 */
#include "harness/fake_terminal.h"

#include <unistd.h>

#include <stdexcept>

namespace harness {

FakeTerminal::FakeTerminal(std::string_view answer) {
  if (pipe(input_) != 0 || pipe(output_) != 0) throw std::runtime_error("no pipes");
  this->answer(answer);
}

FakeTerminal::~FakeTerminal() {
  for (int fd : {input_[0], input_[1], output_[0], output_[1]}) {
    if (fd >= 0) close(fd);
  }
}

void FakeTerminal::answer(std::string_view more) const {
  if (write(input_[1], more.data(), more.size()) != static_cast<ssize_t>(more.size())) {
    throw std::runtime_error("the answer does not fit the pipe");
  }
}

std::string FakeTerminal::written() {
  // read() reports the end only once no write end is open; the loop would block otherwise. The -1
  // keeps the destructor from closing it twice.
  close(output_[1]);
  output_[1] = -1;
  std::string all;
  char buffer[256];
  for (ssize_t n; (n = read(output_[0], buffer, sizeof buffer)) > 0;) {
    all.append(buffer, static_cast<std::size_t>(n));
  }
  return all;
}

}  // namespace harness

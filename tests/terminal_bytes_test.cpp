// How many bytes the terminal gets for a change of screen, against the UTF-8
// bytes of the cells that changed and the bytes the program itself wrote.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "harness/session.h"
#include "platform/terminal/terminal_renderer.h"

namespace {

using harness::Script;

struct Frame {
  std::size_t sent;           // bytes to the terminal
  std::size_t changed_bytes;  // UTF-8 bytes of the changed cells
  int changed_cells;
  std::size_t program_bytes;  // what the program wrote since the last frame
  std::size_t repaint;        // bytes of drawing the whole screen instead
};

// The frames a terminal 80 x 25 gets at the waits of a scripted session.
std::vector<Frame> frames_of(const harness::Setup& setup) {
  platform::GlyphTable glyphs(platform::AmbiguousWidth::NARROW);
  platform::TerminalRenderer renderer(glyphs);
  platform::TerminalRenderer whole(glyphs);
  renderer.repaint(25, 80);
  std::vector<Frame> frames;
  std::size_t written = 0;
  platform::TestMachine m;
  harness::prepare(m, setup);
  m.on_wait = [&](platform::TestMachine& machine) {
    renderer.set_cell_geometry(platform::dot_geometry(machine.dot_mode));
    std::string out;
    renderer.frame(machine.screen, machine.driver.plane(), false, out);
    if (out.empty()) return;
    const auto& changes = renderer.last_changes();
    whole.set_cell_geometry(platform::dot_geometry(machine.dot_mode));
    whole.repaint(25, 80);
    std::string repaint;
    whole.frame(machine.screen, machine.driver.plane(), false, repaint);
    frames.push_back({out.size(), changes.bytes, changes.cells, machine.output.size() - written,
                      repaint.size()});
    written = machine.output.size();
  };
  harness::run(m);
  return frames;
}

// Keys typed each while the program waits, so that a frame comes before each.
Script typed_at_waits(std::string_view keys) {
  Script s;
  for (char k : keys) s.pause().type(std::string(1, k));
  return s.pause();
}

void report(const char* what, const Frame& f) {
  std::printf(
      "%s: %zu bytes sent for %d changed cells of %zu UTF-8 bytes (%.3f times); "
      "the program wrote %zu bytes; a whole repaint takes %zu\n",
      what, f.sent, f.changed_cells, f.changed_bytes,
      static_cast<double>(f.sent) / static_cast<double>(f.changed_bytes), f.program_bytes,
      f.repaint);
}

TEST(TerminalBytes, ChangesCostLittleMoreThanTheirCells) {
  const auto frames = frames_of({.command_tail = "24 1956,3,1",
                                 .script = typed_at_waits("\r\rx "),
                                 .date = {2026, 3, 15, 1}});
  ASSERT_GE(frames.size(), 3U);
  const Frame& page = frames[frames.size() - 2];
  const Frame& chart = frames.back();
  report("explanation page key", page);
  report("new chart (space key)", chart);
  // Text: the new cells and little else.
  EXPECT_GT(page.changed_cells, 100);
  EXPECT_LE(static_cast<double>(page.sent), 1.25 * static_cast<double>(page.changed_bytes));
  // Curves: each crossing of a row costs a cursor move and a colour, yet the
  // difference stays well under drawing the whole screen.
  EXPECT_GT(chart.changed_cells, 300);
  EXPECT_LE(static_cast<double>(chart.sent), 0.75 * static_cast<double>(chart.repaint));
}

}  // namespace

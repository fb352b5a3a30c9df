// scripts/check-rooms on a source tree of one file with one include: the
// includes that run back up, or beside, are found; those that run down pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "harness/page_files.h"
#include "harness/shell.h"

namespace {

// One include to judge: the file that holds it, the header it names and the verdict expected from
// the script. The header itself is never created, so the verdict has to come from the two paths
// alone.
struct IncludeCase {
  const char* file;  // below src/
  const char* include;
  bool allowed;
};

// GoogleTest prints a failing parameter through this operator, found because it stands in the
// type's own namespace; without it the report would show the struct's raw bytes.
std::ostream& operator<<(std::ostream& os, const IncludeCase& c) {
  return os << c.file << " including " << c.include;
}

// Several rows work as pairs that fix a direction or an exception. devices/printing may include
// chart while devices/graphics.cpp may not, and chart may not include devices/printing back, so
// that folder counts as a room apart from devices. A name ending in _test may include
// platform/test_machine.h, yet such a name does not open app/start_up.h to
// chart_printing_test.cpp. A folder in no known room is refused, not passed over.
const IncludeCase CASES[] = {
    {"core/program_flow.cpp", "core/program_state.h", true},
    {"core/program_flow.cpp", "console/fatal_error.h", false},
    {"core/program_flow.cpp", "platform/machine.h", false},
    {"chart/chart_text.cpp", "core/program_state.h", true},
    {"chart/chart_text.cpp", "app/start_up.h", false},
    {"devices/printing/chart_printing_test.cpp", "app/start_up.h", false},
    {"entry/date_fields.cpp", "app/main_loop.h", false},
    // the system's floors
    {"model/rhythm.cpp", "model/date_state.h", true},
    {"model/rhythm.cpp", "entry/date_entry.h", false},
    {"entry/birthday_confirmation.cpp", "model/date_state.h", true},
    {"devices/graphics.cpp", "chart/chart_graphics.h", false},
    {"devices/graphics.cpp", "platform/machine.h", true},
    {"devices/printing/chart_printing.cpp", "chart/chart_graphics.h", true},
    {"devices/printing/chart_printing.cpp", "devices/printer.h", true},
    {"chart/chart_graphics.cpp", "devices/printing/chart_printing.h", false},
    {"chart/chart_graphics.cpp", "diagnosis/caution_days.h", false},
    {"diagnosis/diagnosis_dialog.cpp", "chart/chart_text.h", true},
    {"console/keyboard.cpp", "platform/graphics/palette.h", false},
    {"chart/chart_text_test.cpp", "platform/test_machine.h", true},  // the test double
    {"chart/chart_text.cpp", "platform/test_machine.h", false},
    {"platform/graphics/palette.cpp", "devices/graphics.h", false},
    {"app/main_loop.cpp", "app/title.h", true},
    {"app/main_loop.cpp", "entry/date_entry.h", true},
    {"tools/x.cpp", "core/program_state.h", false},  // a folder the check does not know
    // the platform's rooms
    {"platform/image/screen_image.cpp", "platform/graphics/palette.h", true},
    {"platform/graphics/palette.cpp", "platform/image/rgb_image.h", false},
    {"platform/printer/printer.cpp", "platform/terminal/key_decoder.h", false},
    {"platform/terminal/glyph_table.cpp", "platform/test_machine.h", false},
    {"platform/screen_model.cpp", "platform/graphics/palette.h", false},
    {"platform/real_machine.cpp", "platform/terminal/asking/display_probe.h", true},
    // the terminal's wings
    {"platform/terminal/key_decoder.cpp", "platform/terminal/asking/display_replies.h", true},
    {"platform/terminal/asking/display_replies.h", "platform/terminal/displays/display_mode.h",
     true},
    {"platform/terminal/asking/display_probe.cpp", "platform/terminal/modes/terminal_modes.h",
     true},
    {"platform/terminal/displays/braille.h", "platform/graphics/graphics_plane.h", true},
    {"platform/terminal/displays/braille.cpp", "platform/cp932.h", true},
    {"platform/terminal/displays/braille.cpp", "platform/terminal/glyph_table.h", false},
    {"platform/terminal/displays/sixel_picture.h", "platform/terminal/asking/display_replies.h",
     false},
    {"platform/terminal/modes/terminal_modes.cpp", "platform/terminal/asking/display_probe.h",
     false},
    {"platform/terminal/asking/display_probe.cpp", "platform/terminal/terminal_renderer.h", false},
    {"platform/terminal/cellar/x.cpp", "platform/graphics/palette.h", false},  // an unknown wing
};

class IncludeRooms : public testing::TestWithParam<IncludeCase> {};

// Each case gets a scratch tree of its own, so a report can come only from the one file written
// here. The shell appends the script's exit status to its output, which lets one string carry
// both.
TEST_P(IncludeRooms, FindsTheIncludesThatRunUpOrBeside) {
  const IncludeCase& c = GetParam();
  harness::ScratchDirectory src;
  const std::filesystem::path file = src.path() / c.file;
  // An ofstream does not create missing folders, so without this the file would silently not be
  // written.
  std::filesystem::create_directories(file.parent_path());
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // script starts. The <string> line checks as well that a system include draws no complaint.
  std::ofstream(file) << "#include <string>\n\n#include \"" << c.include << "\"\n";
  const std::string report =
      harness::output_of("bash " TOV_SOURCE_DIR "/scripts/check-rooms " +
                         harness::quoted(src.path().string()) + " 2>&1; echo status $?");
  // A pass must be silent: any warning, also from stderr, would stand before the status and break
  // the equality.
  if (c.allowed) {
    EXPECT_EQ(report, "status 0\n");
  } else {
    EXPECT_NE(report.find(file.string() + ": "), std::string::npos) << report;
    // The newline in front of "status" requires the complaint to end its own line. Status 1 means
    // a forbidden include, as against 2 for a refused description.
    EXPECT_NE(report.find("\nstatus 1\n"), std::string::npos) << report;
  }
}

INSTANTIATE_TEST_SUITE_P(OneInclude, IncludeRooms, testing::ValuesIn(CASES));

// A description of the rooms must list each room after those it stands on:
// one with a circle, or a room on itself, is refused before any file is read.
struct DescriptionCase {
  // The whole description file: a room, a colon and the rooms it stands on, one room to a line; #
  // starts a comment and blank lines are allowed.
  const char* text;
  const char* refusal;  // empty when the description is sound
};

std::ostream& operator<<(std::ostream& os, const DescriptionCase& c) {
  return os << c.text;
}

// Order alone exposes a circle: in "core: console", then "console: core", the first line already
// names a room not yet described, so the refusal names core and the second line is not reported.
const DescriptionCase DESCRIPTIONS[] = {
    {"core:\nconsole: core\n", ""},
    {"# the ground floor\ncore:\n\nconsole: core  # on it\n", ""},
    {"console: core\ncore:\n", "console stands on core, which is not described before it"},
    {"core: console\nconsole: core\n", "core stands on console, which is not described before it"},
    {"core: core\n", "core stands on core, which is not described before it"},
    {"core:\ncore:\n", "core is described twice"},
    {"core\n", "cannot read 'core'"},
};

class RoomsDescription : public testing::TestWithParam<DescriptionCase> {};

// Passes the description as the script's second argument, where IncludeRooms gives only the source
// tree.
TEST_P(RoomsDescription, ListsEachRoomAfterThoseItStandsOn) {
  const DescriptionCase& c = GetParam();
  harness::ScratchDirectory scratch;
  const std::filesystem::path src = scratch.path() / "src";
  std::filesystem::create_directories(src / "console");
  // This include is allowed by "console: core", so the sound descriptions pass. It also guards the
  // refusals: under "core:" twice, console is no described room, and a script that went on to the
  // files could complain about it too.
  std::ofstream(src / "console" / "keyboard.cpp") << "#include \"core/program_state.h\"\n";
  const std::filesystem::path description = scratch.path() / "rooms.txt";
  std::ofstream(description) << c.text;
  const std::string report = harness::output_of(
      "bash " TOV_SOURCE_DIR "/scripts/check-rooms " + harness::quoted(src.string()) + " " +
      harness::quoted(description.string()) + " 2>&1; echo status $?");
  if (*c.refusal == '\0') {
    EXPECT_EQ(report, "status 0\n");
  } else {
    // Equality, not a search, shows that the refusal is the only output and that the script stops
    // there with status 2.
    EXPECT_EQ(report, description.string() + ": " + c.refusal + "\nstatus 2\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Descriptions, RoomsDescription, testing::ValuesIn(DESCRIPTIONS));

}  // namespace

// The machine of a real process: standard input and output, the clock, the
// environment, and the stand-ins for the graphics driver and printer.
//
// On a UTF-8 terminal (under a UTF-8 locale, or under one that is neither
// UTF-8 nor Shift-JIS where the terminal takes UTF-8) the console is shown
// composed: the program's text until its first clear goes inline at the
// terminal's cursor, and from then on each moment the program waits, sleeps
// or ends sends a frame of what changed. Anywhere else (a file, a pipe, a
// Shift-JIS locale, a single-byte terminal) the program's own byte stream is
// written unchanged, at those same moments (and where the terminal's answer
// comes after the start's bound, until it comes). Input that never lets the
// program wait still gets its output shown, every 64 KiB or 4096 keys.
//
// The start, the output and the end are in real_machine.cpp; the keyboard,
// the replies owed and the pauses in real_machine_keys.cpp.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/graphics_driver.h"
#include "platform/machine.h"
#include "platform/printer/printer_service.h"
#include "platform/screen_model.h"
#include "platform/terminal/asking/display_probe.h"
#include "platform/terminal/glyph_table.h"
#include "platform/terminal/inline_writer.h"
#include "platform/terminal/key_decoder.h"
#include "platform/terminal/terminal_renderer.h"

namespace platform {

class CupsPrinter;

// What the start found out about the terminal.
struct TerminalStart {
  // The text goes to the terminal as UTF-8 (and keys come as UTF-8).
  bool utf8 = false;
  bool composed = false;
  bool keyboard_terminal = false;  // standard input is a terminal, in raw mode
  AmbiguousWidth width = AmbiguousWidth::UNKNOWN;
  DisplayMode display;
  DisplaySettings settings;
  // The replies to the start's queries, and whether the last of them is
  // still to come: until it comes the frames show what was known at the
  // bound.
  DisplayReplies replies;
  bool answers_owed = false;
  // Under a locale that leaves the encoding to the terminal, the width
  // probe's answer had not come in time: the text goes as CP932 until it
  // comes, and as UTF-8 from then on where it tells a UTF-8 terminal.
  bool encoding_owed = false;
  std::string typed_ahead;
  // The cursor reports the start asked for that had not come in time.
  int reports_owed = 0;

  // A line on standard error for the user, told once the terminal is given
  // back (written at start, the title's clear would wipe it unread): the
  // display setting's, where the text goes composed.
  std::string_view complaint() const {
    return composed ? std::string_view(settings.complaint) : std::string_view();
  }
};

class RealMachine : public Machine {
 public:
  RealMachine(int argc, char** argv);
  ~RealMachine() override;
  RealMachine(const RealMachine&) = delete;
  RealMachine& operator=(const RealMachine&) = delete;

  bool obtain_storage() override;
  std::string command_tail() override;
  std::optional<std::string> environment(std::string_view name) override;
  SystemDate system_date() override;
  void set_dot_mode(int dot_mode) override;
  void console_write(std::string_view bytes) override;
  int poll_key() override;
  std::size_t keys_waiting() override;
  void wait_for_key() override;
  bool take_interrupt() override;
  void enable_interrupt_key() override;
  void sleep_iterations(std::int64_t iterations) override;
  int graphics_interrupt(int function_code, std::span<const std::uint8_t> element) override;
  int printer_query(int function_code) override;
  void printer_interrupt(int function, int value1, int value2,
                         std::span<const std::uint8_t> block) override;
  void printer_put(std::uint8_t byte) override;
  void end_process(int status) override;

 private:
  void present(bool final);
  void repaint();
  void output_gone();
  std::size_t read_keyboard(int timeout_ms, bool* interrupt = nullptr);
  void take_input(std::size_t at_most);
  void owe_reply(std::uint8_t final_byte, int count = 1);
  void take_owed_reply();
  int escape_wait_ms() const;
  void ask_cell_size(std::string& out);
  void take_cell_size();
  void take_late_answers();
  bool take_late_encoding();
  void await_late_encoding();
  void ring_bell();
  void ring_bell_aside();
  // For the handler of an ending signal: async-signal-safe.
  static void end_by_signal(void* machine);
  // TOV_PAGES, the page directory; empty for the current directory.
  static std::filesystem::path page_directory();

  TerminalStart start_;
  std::vector<std::string> arguments_;
  std::vector<char> storage_;
  ScreenModel screen_;
  GraphicsDriver driver_;
  // Writes to the terminal from the printer's worker and from the program.
  std::mutex output_;
  // Pages go into the page directory, or with TOV_PRINTER to that queue.
  PrinterService printer_{screen_, driver_.plane(), page_directory(), [this] { ring_bell(); }};
  std::unique_ptr<CupsPrinter> queue_;
  GlyphTable glyphs_{start_.width};
  InlineWriter inline_{glyphs_};
  TerminalRenderer renderer_{glyphs_};
  std::string pending_;         // bytes held for the next moment the program waits, sleeps or ends
  std::string converted_;       // while the encoding is owed: pending_ as a UTF-8 terminal takes it
  bool owned_ = false;          // the program has cleared the screen: frames show it
  std::size_t held_bytes_ = 0;  // console bytes written since the last frame
  int polls_held_ = 0;          // keys polled since the last frame
  KeyDecoder keys_{start_.utf8};
  std::int64_t reply_deadline_ms_ = 0;  // on the monotonic clock
  bool reply_owed_ = false;             // an end waits for it
  bool keyboard_ended_ = false;
  bool interrupt_key_enabled_ = false;
  bool interrupt_typed_ = false;  // a Ctrl-C cut the last pause short
  bool cell_size_asked_ = false;  // since a resize, in sixel mode
  bool relearned_ = false;        // late answers changed the display: paint it anew
};

}  // namespace platform

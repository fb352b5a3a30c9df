#include "platform/real_machine.h"

#include <langinfo.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <ctime>
#include <utility>

#include "platform/cp932.h"
#include "platform/printer/cups_printer.h"
#include "platform/terminal/asking/display_probe.h"
#include "platform/terminal/asking/text_encoding.h"
#include "platform/terminal/modes/terminal_modes.h"

namespace platform {
namespace {

// The program's working storage, obtained once at start.
constexpr std::size_t WORKING_STORAGE_BYTES = 64 * 1024;
// How long the terminal may take to answer the width probe.
constexpr int PROBE_TIMEOUT_MS = 200;
// Keys that always come never let the program wait: what it holds for the
// next wait is shown all the same after this much output (and after a number
// of keys read), so that its progress shows and its memory stays bounded.
constexpr std::size_t MAX_HELD_OUTPUT = 64 * 1024;
// Names the print queue; unset or empty, pages go to files.
constexpr const char* PRINTER_VARIABLE = "TOV_PRINTER";
// Names the directory of the page files; unset or empty, the current one.
constexpr const char* PAGES_VARIABLE = "TOV_PAGES";
// Written at the end before the program owns the screen.
constexpr std::string_view INLINE_FAREWELL = "\x1b[0m\x1b[?25h";

std::optional<std::string> environment_variable(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

WindowSize window_size() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0) return {};
  return {size.ws_row, size.ws_col, {size.ws_xpixel, size.ws_ypixel}};
}

// The locale's character set: its codeset where the system has the locale,
// else what its name (LC_ALL, LC_CTYPE, LANG) says.
LocaleCharset locale_charset(bool installed) {
  if (installed) return codeset_charset(nl_langinfo(CODESET));
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const std::optional<std::string> value = environment_variable(name);
    if (value && !value->empty()) return locale_name_charset(*value);
  }
  return LocaleCharset::OTHER;
}

// Locale, raw keyboard, signal handlers and, on a terminal that takes UTF-8,
// the width it gives ambiguous-width characters and the way it shows the
// graphics plane. Under a locale that is neither UTF-8 nor Shift-JIS the
// terminal's answers tell whether it takes UTF-8.
TerminalStart start_terminal() {
  // The character set and the system's messages are all the program takes
  // from the locale; loading the rest of it costs a tenth of the start.
  const LocaleCharset locale = locale_charset(std::setlocale(LC_CTYPE, "") != nullptr);
  std::setlocale(LC_MESSAGES, "");
  TerminalStart start;
  const bool terminal = isatty(STDOUT_FILENO) != 0;
  const bool asked = encoding_asked(locale, terminal);
  start.utf8 = utf8_text(locale, terminal, std::nullopt);
  start.composed = start.utf8 && terminal;
  terminal_modes::install_signal_handlers(start.composed || asked);
  start.keyboard_terminal = terminal_modes::enter_raw_mode(STDIN_FILENO);
  if (!start.composed && !(asked && start.keyboard_terminal)) return start;
  start.settings = display_settings(environment_variable);
  if (start.keyboard_terminal) {
    start.replies = ask_terminal(STDIN_FILENO, STDOUT_FILENO, PROBE_TIMEOUT_MS,
                                 start.settings.kitty_query, start.typed_ahead);
    start.reports_owed = std::max(start.replies.reports_owed, 0);
  }
  if (asked) {
    start.utf8 = utf8_text(locale, terminal, square_columns(start.replies));
    start.composed = start.utf8;
    if (!start.composed) {
      start.encoding_owed =
          start.keyboard_terminal && !start.replies.finished && !square_columns(start.replies);
      start.answers_owed = start.encoding_owed;
      return start;
    }
  }
  start.width = square_width(start.replies);
  start.answers_owed = start.keyboard_terminal && !start.replies.finished;
  start.display = choose_display(start.replies, window_size(), start.settings);
  terminal_modes::set_farewell(INLINE_FAREWELL);
  return start;
}

}  // namespace

RealMachine::RealMachine(int argc, char** argv) : start_(start_terminal()) {
  for (int i = 1; i < argc; ++i) arguments_.emplace_back(argv[i]);
  if (start_.reports_owed > 0) owe_reply('R', start_.reports_owed);
  keys_.keep_replies(start_.answers_owed);
  for (char b : start_.typed_ahead) keys_.feed(static_cast<std::uint8_t>(b));
  take_owed_reply();
  renderer_.set_display_mode(start_.display);
  const std::optional<std::string> printer = environment(PRINTER_VARIABLE);
  if (printer && !printer->empty()) {
    queue_ = std::make_unique<CupsPrinter>(
        parse_queue_name(*printer),
        RunFallback{[this](const RgbImage& page) { return printer_.write_page(page); },
                    [this] { ring_bell_aside(); },
                    [](const std::string& line) {
                      terminal_modes::write_all(STDERR_FILENO, line + "\n");
                    }});
    printer_.send_runs_to(queue_.get());
  }
  terminal_modes::at_signal_end(&RealMachine::end_by_signal, this);
}

RealMachine::~RealMachine() {
  terminal_modes::restore();
  terminal_modes::at_signal_end(nullptr, nullptr);
  terminal_modes::write_all(STDERR_FILENO, start_.complaint());
}

// An end by a signal: the complaint told, and the pages not yet written: the
// print runs the queue has not taken become files, and a page's hidden file
// goes; then where the session's pages went.
void RealMachine::end_by_signal(void* machine) {
  const auto* m = static_cast<const RealMachine*>(machine);
  terminal_modes::write_all(STDERR_FILENO, m->start_.complaint());
  if (m->queue_) CupsPrinter::end_now(m->queue_.get());
  remove_hidden_pages();
  m->printer_.pages().tell_now(STDERR_FILENO);
}

std::filesystem::path RealMachine::page_directory() {
  return environment_variable(PAGES_VARIABLE).value_or("");
}

// The console bell, outside the program's own stream: the printer rings it
// when a page cannot be written. Into a pipe it goes in its place among the
// stream's bytes.
void RealMachine::ring_bell() {
  if (start_.composed) {
    terminal_modes::write_all(STDOUT_FILENO, "\a");
  } else {
    pending_.push_back('\a');
    if (start_.encoding_owed) converted_.push_back('\a');
  }
}

// The bell for a print run that was not printed, rung from the printer's
// worker: written at once, between two writes of the program's own.
void RealMachine::ring_bell_aside() {
  const std::lock_guard lock(output_);
  terminal_modes::write_all(STDOUT_FILENO, "\a");
}

bool RealMachine::obtain_storage() {
  try {
    storage_.assign(WORKING_STORAGE_BYTES, 0);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::string RealMachine::command_tail() {
  std::string tail;
  for (const std::string& a : arguments_) {
    if (!tail.empty()) tail.push_back(' ');
    tail.append(a);
  }
  return start_.utf8 ? utf8_to_cp932(tail) : tail;
}

std::optional<std::string> RealMachine::environment(std::string_view name) {
  return environment_variable(name);
}

SystemDate RealMachine::system_date() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday + 1};
}

void RealMachine::set_dot_mode(int dot_mode) {
  driver_.set_dot_mode(dot_mode);
  printer_.set_dot_mode(dot_mode);
  renderer_.set_cell_geometry(dot_geometry(dot_mode));
}

void RealMachine::console_write(std::string_view bytes) {
  screen_.feed(bytes);
  if (start_.composed) {
    inline_.write(bytes, pending_);
  } else {
    pending_.append(bytes);
    if (start_.encoding_owed) inline_.write(bytes, converted_);
  }
  held_bytes_ += bytes.size();
  if (held_bytes_ >= MAX_HELD_OUTPUT) present(false);
}

// The terminal's size, for a frame that draws everything.
void RealMachine::repaint() {
  winsize size{};
  const bool known =
      ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0;
  renderer_.repaint(known ? size.ws_row : SCREEN_ROWS, known ? size.ws_col : SCREEN_COLUMNS);
}

// A moment the program waits, sleeps or ends: the terminal catches up.
void RealMachine::present(bool final) {
  held_bytes_ = 0;
  polls_held_ = 0;
  if (!start_.composed) {
    const std::lock_guard lock(output_);
    if (!terminal_modes::write_all(STDOUT_FILENO, pending_)) output_gone();
    pending_.clear();
    converted_.clear();
    return;
  }
  std::string out = std::move(pending_);
  pending_.clear();
  const bool resized = terminal_modes::take_resize();
  const bool continued = terminal_modes::take_continued();
  if (!owned_ && inline_.cleared()) {
    owned_ = true;
    repaint();
  } else if (owned_ && (resized || continued || relearned_)) {
    repaint();
    if (continued) renderer_.forget_cursor();
    if (resized) ask_cell_size(out);
  }
  relearned_ = false;
  if (owned_) renderer_.frame(screen_, driver_.plane(), final, out);
  terminal_modes::SignalHold hold;
  if (owned_) terminal_modes::set_farewell(renderer_.restore_sequence());
  const std::lock_guard lock(output_);
  if (!terminal_modes::write_frame(out)) output_gone();
}

// No one reads the output any more, and SIGPIPE, ignored where the program
// was started, did not end it: the session ends as at the end of the
// keyboard's input, rather than go on unseen with the keyboard its own.
void RealMachine::output_gone() {
  keyboard_ended_ = true;
}

// A resize may come with another font size, and the pictures are made at the
// terminal's cell size: it is found again as at start, from the terminal's
// answers and the window's size (xterm tells no cell size, but its sixel
// geometry and the window's pixels follow the font). Sixel frames are braille
// until the answers have come; a kitty picture keeps the size known before,
// scaled by the terminal. Where nothing tells a size, the one known before
// stays.
void RealMachine::ask_cell_size(std::string& out) {
  const PictureKind kind = start_.display.kind;
  if (kind != PictureKind::SIXEL && kind != PictureKind::KITTY) return;
  out += CELL_SIZE_QUERIES;
  owe_reply('c');
  cell_size_asked_ = true;
  if (kind == PictureKind::KITTY) return;
  DisplayMode waiting = start_.display;
  waiting.cell.reset();
  renderer_.set_display_mode(waiting);
}

// The device attributes end the answers to the size queries.
void RealMachine::take_cell_size() {
  if (!keys_.take_device_attributes()) return;
  const DisplayReplies sizes = keys_.take_sizes();
  if (!cell_size_asked_) return;
  cell_size_asked_ = false;
  if (const std::optional<CellSize> cell = cell_size(sizes, window_size())) {
    start_.display.cell = cell;
  }
  // A limit the user's choice of sixel set aside stays aside.
  if (sizes.sixel_geometry && start_.display.sixel_limit) {
    start_.display.sixel_limit = sizes.sixel_geometry;
  }
  renderer_.set_display_mode(start_.display);
}

// Answers to the start's queries that came after its bound: once the last
// one has come, the encoding (where it was left to them), the width and the
// display they tell are taken, and where they differ from what was known
// the next frame paints the screen anew.
void RealMachine::take_late_answers() {
  if (!start_.answers_owed) return;
  for (std::string reply : keys_.take_replies()) {
    std::string not_replies;
    take_display_replies(reply, start_.replies, not_replies);
  }
  if (!start_.replies.finished) return;
  start_.answers_owed = false;
  keys_.keep_replies(false);
  const bool switched = start_.encoding_owed;
  if (switched && !take_late_encoding()) return;
  const AmbiguousWidth width = square_width(start_.replies);
  const DisplayMode display = choose_display(start_.replies, window_size(), start_.settings);
  if (!switched && width == start_.width && display == start_.display) return;
  start_.width = width;
  glyphs_.set_width(width);
  start_.display = display;
  renderer_.set_display_mode(display);
  relearned_ = true;
}

// The late width answer tells whether the terminal takes UTF-8 (the cursor
// went one or two columns on for ■'s three bytes): if it does, the text goes
// composed from here on, the output held converted, and a screen the program
// has cleared is painted anew by the next frame. A single-byte terminal keeps
// the program's own byte stream. Whether the text goes composed now.
bool RealMachine::take_late_encoding() {
  start_.encoding_owed = false;
  std::string converted = std::move(converted_);
  converted_.clear();
  if (!utf8_text(LocaleCharset::OTHER, true, square_columns(start_.replies))) return false;
  start_.utf8 = true;
  start_.composed = true;
  keys_.set_utf8_input(true);
  pending_ = std::move(converted);
  terminal_modes::set_farewell(INLINE_FAREWELL);
  renderer_.forget_cursor();
  return true;
}

int RealMachine::graphics_interrupt(int function_code, std::span<const std::uint8_t> element) {
  return driver_.call(function_code, element);
}

int RealMachine::printer_query(int function_code) {
  return printer_.query(function_code);
}

void RealMachine::printer_interrupt(int function, int value1, int value2,
                                    std::span<const std::uint8_t> block) {
  printer_.interrupt(function, value1, value2, block);
}

void RealMachine::printer_put(std::uint8_t byte) {
  printer_.put(byte);
}

// The encoding still owed waited for, the screen's last frame, the terminal
// restored, then the print jobs still being sent waited for and what could
// not be printed told, and where the session's pages went.
void RealMachine::end_process(int) {
  await_late_encoding();
  present(true);
  printer_.end_run();
  terminal_modes::restore();
  if (queue_) queue_->finish();
  printer_.pages().tell_now(STDERR_FILENO);
}

}  // namespace platform

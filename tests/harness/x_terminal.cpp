/*
 * Runs a terminal on an X server of its own and drives it with command-line tools. The constructor
 * starts Xvfb, learns its display number through a pipe and then starts the terminal there; the
 * destructor stops both. Keys, clicks and screenshots go through x(), which runs a shell command
 * with DISPLAY set. wait_until is the way to follow the screen, as it takes new screenshots until
 * one satisfies the caller. in_weston wraps a Wayland terminal's command so that it can be run the
 * same way.
 */
#include "harness/x_terminal.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <initializer_list>
#include <string_view>
#include <thread>

#include "harness/page_files.h"
#include "harness/shell.h"

namespace harness {
namespace {

namespace fs = std::filesystem;

// The parts one after the other. (Appended: GCC 12 warns wrongly about
// chains of + on temporaries.)
std::string joined(std::initializer_list<std::string_view> parts) {
  std::string out;
  for (std::string_view part : parts) out.append(part);
  return out;
}

// Runs a shell command in a process group of its own, in `directory`, with
// DISPLAY set when `display` is given.
pid_t start(const std::string& command, const fs::path& directory, const std::string& display) {
  const pid_t pid = ::fork();
  // The parent returns here, also with -1 when the fork failed, which stop ignores. The rest runs
  // in the child, which leaves through _exit so that it does not flush the parent's buffers or run
  // its exit handlers.
  if (pid != 0) return pid;
  ::setpgid(0, 0);
  if (!directory.empty() && ::chdir(directory.c_str()) != 0) ::_exit(127);
  if (!display.empty()) ::setenv("DISPLAY", display.c_str(), 1);
  ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
  ::_exit(127);
}

void stop(pid_t pid) {
  // kill takes 0 and -1 as whole groups of processes, the test's own among them, so such a pid
  // must not reach it.
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // About a second to end in good order, which a shell with a trap needs to stop its children.
  // After that the whole group is killed; the negative pid works because start made the child a
  // group leader.
  for (int i = 0; i < 100; ++i) {
    if (::waitpid(pid, nullptr, WNOHANG) == pid) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(-pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

}  // namespace

XTerminal::XTerminal(const std::string& terminal, const fs::path& directory)
    : directory_(directory) {
  int display_pipe[2];
  if (::pipe(display_pipe) != 0) return;
  // exec puts Xvfb in the shell's place, so the pid kept here is the server's and a TERM reaches
  // it directly. Xvfb inherits the pipe's write end and writes the number of the display it chose.
  server_ = start(joined({"exec Xvfb -displayfd ", std::to_string(display_pipe[1]),
                          " -screen 0 1280x800x24 -nolisten tcp 2>/dev/null"}),
                  {}, "");
  ::close(display_pipe[1]);
  // With the parent's write end closed, a server that dies early ends the wait at once: poll
  // reports the hang-up, read returns 0 and the display stays empty.
  pollfd p{display_pipe[0], POLLIN, 0};
  // Zero-filled and read one byte short, so atoi finds an end to the digits.
  char number[16] = {};
  if (::poll(&p, 1, 5000) == 1 && ::read(display_pipe[0], number, sizeof number - 1) > 0) {
    display_ = joined({":", std::to_string(std::atoi(number))});
  }
  ::close(display_pipe[0]);
  if (display_.empty()) return;
  terminal_ = start(joined({"exec ", terminal, " >/dev/null 2>&1"}), directory, display_);
}

XTerminal::~XTerminal() {
  // The terminal goes first, while the server it draws on is still there.
  stop(terminal_);
  stop(server_);
}

std::string XTerminal::x(const std::string& command) const {
  return output_of(joined({"DISPLAY=", display_, " ", command, " 2>/dev/null"}));
}

// No window manager gives the terminal the keyboard: the first key focuses
// its window.
void XTerminal::key(const std::string& keysym) const {
  x(joined({"xdotool ", focus(), "key ", quoted(keysym)}));
}

const char* XTerminal::focus() const {
  // The search becomes the front part of the same xdotool call and waits for a visible window, so
  // the key that follows it is not sent too early.
  const char* focus = focused_ ? "" : "search --sync --onlyvisible --class . windowfocus --sync ";
  focused_ = true;
  return focus;
}

void XTerminal::type(const std::string& typed) const {
  for (const char c : typed) {
    // Any character other than these three is sent as a space.
    key(c == '\r' ? "Return" : c == '\x1b' ? "Escape" : c == '\x03' ? "ctrl+c" : "space");
  }
}

void XTerminal::move_pointer(int x, int y) const {
  // The parameter x hides the method of that name, hence this->.
  this->x(joined({"xdotool mousemove --sync ", std::to_string(x), " ", std::to_string(y)}));
}

void XTerminal::click() const {
  x(joined({"xdotool ", focus(), "click 1"}));
}

std::optional<platform::RgbImage> XTerminal::screenshot() const {
  const fs::path shot = directory_ / "screen.png";
  std::error_code ignored;
  // The old picture goes first, so that a failed import is not taken for a new screenshot.
  fs::remove(shot, ignored);
  last_.reset();
  x(joined({"import -window root ", quoted(shot.string())}));
  platform::RgbImage image = read_png(shot);
  if (image.width > 0) last_ = std::move(image);
  return last_;
}

platform::RgbImage XTerminal::window_of(const platform::RgbImage& screen) const {
  const std::string geometry =
      x("xdotool search --onlyvisible --class . getwindowgeometry %1 | grep Geometry");
  // The whole screen is the fallback, as sscanf leaves these alone when no geometry was printed.
  // The window's position is not used: the part is cut from the top left corner.
  int width = screen.width, height = screen.height;
  std::sscanf(geometry.c_str(), " Geometry: %dx%d", &width, &height);
  platform::RgbImage part =
      platform::RgbImage::blank(std::min(width, screen.width), std::min(height, screen.height));
  for (int y = 0; y < part.height; ++y) {
    for (int x = 0; x < part.width; ++x) part.set(x, y, screen.at(x, y));
  }
  return part;
}

bool XTerminal::wait_until(const std::function<bool(const platform::RgbImage&)>& ready,
                           std::chrono::milliseconds limit) const {
  const auto end = std::chrono::steady_clock::now() + limit;
  // One screenshot is taken even with a limit of 0, and the time is checked between tries, so a
  // slow one can run past the limit.
  do {
    if (const std::optional<platform::RgbImage> image = screenshot(); image && ready(*image)) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

// The pixman renderer (no GL), the kiosk shell making the terminal fill the
// window. A TERM to the shell, or the terminal's end, ends weston, and the
// shell waits for both.
std::string in_weston(const std::string& terminal, int width, int height) {
  // Both programs run in the background because a shell handles a trapped signal during wait, but
  // not until a foreground command ends. The loop gives weston 100 x 0.05 s, or 5 s, to create its
  // socket before the terminal needs it.
  const std::string script =
      joined({"export XDG_RUNTIME_DIR=\"$PWD\"\n"
              "stop() { kill $weston $terminal 2>/dev/null; wait; exit; }\n"
              "trap stop TERM\n"
              "weston --backend=x11-backend.so --use-pixman --shell=kiosk-shell.so --idle-time=0 "
              "--socket=wayland-tov --width=",
              std::to_string(width), " --height=", std::to_string(height),
              " & weston=$!\n"
              "for i in $(seq 100); do [ -S wayland-tov ] && break; sleep 0.05; done\n"
              "WAYLAND_DISPLAY=wayland-tov ",
              terminal, " & terminal=$!\nwait $terminal\nstop\n"});
  // Quoted as one word, the script can follow the exec in the constructor's command, so this sh is
  // the process that gets the TERM.
  return joined({"sh -c ", quoted(script)});
}

std::string missing_x_programs(const std::vector<const char*>& terminal) {
  std::string missing;
  std::vector<const char*> programs{"Xvfb", "xdotool", "import"};
  programs.insert(programs.end(), terminal.begin(), terminal.end());
  for (const char* program : programs) {
    if (!installed(program)) missing.append(missing.empty() ? "" : " ").append(program);
  }
  return missing;
}

}  // namespace harness

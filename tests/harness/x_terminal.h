// A real X terminal emulator for the end-to-end tests: an Xvfb server of its
// own with one terminal window at the top left, which runs a shell command;
// keys are typed into it with xdotool and its pixels read back with
// ImageMagick's import.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/image/rgb_image.h"

namespace harness {

class XTerminal {
 public:
  // Starts Xvfb and then `terminal` (the emulator's command line, its words
  // already quoted for sh) in `directory`; ok() tells whether both run.
  XTerminal(const std::string& terminal, const std::filesystem::path& directory);
  ~XTerminal();
  XTerminal(const XTerminal&) = delete;
  XTerminal& operator=(const XTerminal&) = delete;

  bool ok() const { return terminal_ > 0; }
  // Keys by X keysym name (Return, Escape, space, ctrl+c).
  void key(const std::string& keysym) const;
  // Types these characters as keys: Return, Escape, space, Ctrl-C (\x03).
  void type(const std::string& typed) const;
  // Moves the pointer to the screen's pixel (x, y). A terminal that draws
  // the pointer over its cells (one in weston's window) draws it there.
  void move_pointer(int x, int y) const;
  // Clicks where the pointer is, the window focused first as by the first
  // key. Weston gives the keyboard to the window clicked, which it does not
  // always do by itself when the window comes.
  void click() const;
  // The whole screen; nothing when it cannot be read.
  std::optional<platform::RgbImage> screenshot() const;
  // The part of a screenshot the terminal's window covers (at the top left).
  platform::RgbImage window_of(const platform::RgbImage& screen) const;
  // Whether the screen gets ready within `limit`; the last screenshot taken.
  bool wait_until(const std::function<bool(const platform::RgbImage&)>& ready,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  const std::optional<platform::RgbImage>& last() const { return last_; }
  const std::string& display() const { return display_; }

 private:
  std::string x(const std::string& command) const;
  // The words of xdotool that focus the window, the first time.
  const char* focus() const;

  std::filesystem::path directory_;
  std::string display_;
  pid_t server_ = -1;
  pid_t terminal_ = -1;
  mutable std::optional<platform::RgbImage> last_;
  mutable bool focused_ = false;
};

// The command line, for an XTerminal, of a Wayland terminal (`terminal`, its
// words already quoted for sh) that fills a window of weston of `width` x
// `height` pixels at the top left of the X display; weston's socket is in
// the terminal's directory. Weston draws the pointer where it last was over
// the window, where it has not been at first (100, 100).
std::string in_weston(const std::string& terminal, int width, int height);

// The programs the X end-to-end tests need that are not installed, as words.
std::string missing_x_programs(const std::vector<const char*>& terminal);

}  // namespace harness

// xterm.js in headless Chromium for the end-to-end tests: the page of
// tests/browser/terminal.mjs runs a shell command on a pseudo-terminal
// bridged to the terminal; keys are pressed on the page, its screen read back
// as pixels and its buffer as text.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "harness/screen_pixels.h"
#include "platform/image/rgb_image.h"

namespace harness {

class BrowserTerminal {
 public:
  struct Options {
    int font_px = 15;
    std::string background = "#000000";  // the theme's, as CSS colours
    std::string foreground = "#ffffff";
  };
  // Starts the page of `folder` (tests/browser, with its node_modules),
  // which runs `sh -c command` in `directory`; ok() tells whether it runs.
  BrowserTerminal(const std::filesystem::path& folder, const Options& options,
                  const std::string& command, const std::filesystem::path& directory);
  ~BrowserTerminal();
  BrowserTerminal(const BrowserTerminal&) = delete;
  BrowserTerminal& operator=(const BrowserTerminal&) = delete;

  bool ok() const { return ready_; }
  // A key by its name in the page (Enter, Escape, Space, Control+c).
  void key(const std::string& name) const;
  // Types these characters as keys: Enter, Escape, Space, Ctrl-C (\x03).
  void type(const std::string& typed) const;
  // The terminal's screen, every cell of it; nothing when it cannot be read.
  std::optional<platform::RgbImage> screenshot() const;
  // Whether the screen gets ready within `limit`; the last screenshot taken.
  bool wait_until(const std::function<bool(const platform::RgbImage&)>& ready,
                  std::chrono::milliseconds limit = std::chrono::seconds(10)) const;
  const std::optional<platform::RgbImage>& last() const { return last_; }

  // The text the terminal holds: every line, the scrollback's first, and
  // where the screen's rows begin among them.
  struct Buffer {
    std::vector<std::string> lines;  // without trailing blanks
    int screen_top = 0;              // the index of the screen's first row
    // The screen's row (1-based; 0 and less the scrollback's from its last
    // line up), empty where there is none.
    std::string row(int row) const;
  };
  std::optional<Buffer> buffer() const;
  // A text cell's size in the page's pixels, fractional where the terminal
  // lays its cells out so.
  std::optional<CellSize> cell() const;

 private:
  // Sends one command line; its answer line, empty when none came.
  std::string ask(const std::string& command) const;
  // The page's next line, empty when none comes within `limit`.
  std::string read_line(std::chrono::milliseconds limit) const;

  std::filesystem::path directory_;
  pid_t page_ = -1;
  int to_page_ = -1;
  int from_page_ = -1;
  bool ready_ = false;
  mutable std::string unread_;
  mutable std::optional<platform::RgbImage> last_;
};

// What the browser tests need that is not there, as words: chromium, node,
// the npm packages of `folder`.
std::string missing_browser(const std::filesystem::path& folder);

}  // namespace harness

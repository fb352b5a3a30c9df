/*
 * Builds two SGR sequences that reach the wanted rendition, one changing only what differs and one
 * starting from a reset, and appends the shorter.
 */
#include "platform/terminal/rendition.h"

#include <string_view>

namespace platform {
namespace {

void append_parameter(std::string& parameters, std::string_view p) {
  if (!parameters.empty()) parameters.push_back(';');
  parameters.append(p);
}

}  // namespace

void change_rendition(std::string& out, Rendition& current, Rendition wanted,
                      bool foreground_matters) {
  if (!foreground_matters) wanted.foreground = current.foreground;
  if (current == wanted) return;
  std::string changes;
  if (current.reverse != wanted.reverse) append_parameter(changes, wanted.reverse ? "7" : "27");
  if (current.foreground != wanted.foreground) {
    append_parameter(changes, wanted.foreground == 0 ? "39" : std::to_string(wanted.foreground));
  }
  if (current.black != wanted.black) append_parameter(changes, wanted.black ? "40" : "49");
  // A reset also drops the foreground, so when that does not matter it is recorded as 0. From
  // reversed red on black to the defaults, "0" beats "27;39;49"; on a tie the changes win.
  Rendition after_reset = wanted;
  if (!foreground_matters) after_reset.foreground = 0;
  std::string reset = "0";
  if (after_reset.reverse) append_parameter(reset, "7");
  if (after_reset.foreground != 0) append_parameter(reset, std::to_string(after_reset.foreground));
  if (after_reset.black) append_parameter(reset, "40");
  const bool by_reset = reset.size() < changes.size();
  out += "\x1b[";
  out += by_reset ? reset : changes;
  out += 'm';
  current = by_reset ? after_reset : wanted;
}

}  // namespace platform

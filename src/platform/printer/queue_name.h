// The CUPS destination that print runs are sent to, as the user names it.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// A destination as lp's -d takes it: "NAME" or "NAME/INSTANCE". An empty name
// is the default destination, chosen as lp chooses it.
struct QueueName {
  std::string name;
  std::string instance;
};

// "default" names the default destination; anything else a queue.
QueueName parse_queue_name(std::string_view value);
// The destination for people: printer "NAME", printer "NAME/INSTANCE" or the
// default printer.
std::string describe(const QueueName& queue);
// Text from outside made safe for a line on a terminal: control characters,
// Unicode's format and direction characters, and bytes that are no UTF-8
// character, as the \xNN of their bytes; a backslash as \\.
std::string escaped(std::string_view text);

}  // namespace platform

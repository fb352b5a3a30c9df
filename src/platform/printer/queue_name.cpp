#include "platform/printer/queue_name.h"

namespace platform {

QueueName parse_queue_name(std::string_view value) {
  if (value == "default") return {};
  const std::size_t slash = value.find('/');
  if (slash == std::string_view::npos) return {std::string(value), {}};
  return {std::string(value.substr(0, slash)), std::string(value.substr(slash + 1))};
}

std::string describe(const QueueName& queue) {
  if (queue.name.empty()) return "the default printer";
  std::string quoted = "printer \"" + queue.name;
  if (!queue.instance.empty()) quoted.append("/").append(queue.instance);
  return quoted + "\"";
}

}  // namespace platform

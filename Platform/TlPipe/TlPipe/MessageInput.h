// What the host hands to a tool for one input: the input's id and the messages that arrived on it.
#pragma once
#include <string>
#include <vector>
#include <Tl/Object.h>

namespace TlPipe::Tools {

struct MessageInput {
  std::string name;
  std::vector<Tl::Object> messages;
};

} // namespace TlPipe::Tools

// What a tool calls on the host that drives it.
#pragma once
#include <cstdint>
#include <string>
#include <Tl/Object.h>
#include <zApi/zDefs.h>

namespace TlPipe::Tools {

class ITool;
class ToolOutputInfo;

class zAPI IToolHost {
public:
  virtual ~IToolHost();

  // A message sent on `output`. The host receives its own reference; the tool keeps nothing of it.
  virtual void OnToolOutput(ITool& tool, const ToolOutputInfo& output, Tl::Object message) = 0;
  // An input set that ended without outputs for this round (the tool is waiting for more input).
  virtual void OnToolSync(ITool& tool) = 0;
  // The tool's inputs or outputs were added, removed or changed after Init.
  virtual void OnToolInterfaceChanged(ITool& tool) = 0;
  // A message for the user, with a Tl::Logging level word.
  virtual void OnUserMessage(ITool& tool, uint64_t level, const std::string& text) = 0;
  // The memory allocator of the tool's platform objects; null is the default allocator.
  virtual zAlloc ToolAllocator(ITool& tool) = 0;
};

} // namespace TlPipe::Tools

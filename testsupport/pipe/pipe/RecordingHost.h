// A tool host that records what the tool hands it: outputs (with their messages), sync messages,
// interface changes and user messages.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <TlPipe/ITool.h>
#include <TlPipe/IToolHost.h>
#include <TlPipe/ToolOutputInfo.h>

namespace Pipe::Testing {

struct RecordedOutput {
  std::string output;
  Tl::Object message;
};

struct RecordedUserMessage {
  uint64_t level;
  std::string text;
};

class RecordingHost : public TlPipe::Tools::IToolHost {
public:
  void OnToolOutput(TlPipe::Tools::ITool&, const TlPipe::Tools::ToolOutputInfo& output, Tl::Object message) override {
    outputs.push_back({output.Id(), std::move(message)});
  }
  void OnToolSync(TlPipe::Tools::ITool&) override { ++syncs; }
  void OnToolInterfaceChanged(TlPipe::Tools::ITool&) override { ++interfaceChanges; }
  void OnUserMessage(TlPipe::Tools::ITool&, uint64_t level, const std::string& text) override {
    userMessages.push_back({level, text});
  }
  zAlloc ToolAllocator(TlPipe::Tools::ITool&) override { return allocator; }

  // The last message sent on `output`; null when there was none.
  zObject Last(const std::string& output) const {
    for (auto it = outputs.rbegin(); it != outputs.rend(); ++it)
      if (it->output == output) return it->message.Get();
    return nullptr;
  }
  size_t CountOf(const std::string& output) const {
    size_t n = 0;
    for (const auto& o : outputs) n += o.output == output ? 1 : 0;
    return n;
  }

  std::vector<RecordedOutput> outputs;
  std::vector<RecordedUserMessage> userMessages;
  int syncs = 0;
  int interfaceChanges = 0;
  zAlloc allocator = nullptr;
};

} // namespace Pipe::Testing

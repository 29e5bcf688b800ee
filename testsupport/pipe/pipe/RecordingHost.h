// The tool host of tests and benchmarks that drive tools directly: it records what the tool hands it
// (outputs with their messages, sync messages, interface changes, user messages). What it records and
// how long it holds the messages are set per test, since a tool may reuse a message the host let go.
#pragma once
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <TlPipe/ITool.h>
#include <TlPipe/IToolHost.h>
#include <TlPipe/ToolOutputInfo.h>

namespace Pipe::Testing {

struct RecordedOutput {
  std::string output;
  zObject sent = nullptr; // the handle as sent: for comparing only, as it may be gone once let go
  Tl::Object message;     // the host's reference; empty once the host let go
};

struct RecordedUserMessage {
  uint64_t level;
  std::string text;
};

class RecordingHost : public TlPipe::Tools::IToolHost {
public:
  static constexpr size_t kHoldAll = std::numeric_limits<size_t>::max();

  void OnToolOutput(TlPipe::Tools::ITool&, const TlPipe::Tools::ToolOutputInfo& output, Tl::Object message) override {
    if (!only.empty() && !IsRecorded(output.Id())) return;
    outputs.push_back({output.Id(), message.Get(), std::move(message)});
    if (onOutput) onOutput(outputs.back());
    if (outputs.size() > hold) outputs[outputs.size() - 1 - hold].message.Reset();
  }
  void OnToolSync(TlPipe::Tools::ITool&) override { ++syncs; }
  void OnToolInterfaceChanged(TlPipe::Tools::ITool&) override { ++interfaceChanges; }
  void OnUserMessage(TlPipe::Tools::ITool&, uint64_t level, const std::string& text) override {
    userMessages.push_back({level, text});
  }
  zAlloc ToolAllocator(TlPipe::Tools::ITool&) override { return allocator; }

  // The last message sent on `output` that the host still holds; null when there is none.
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

  // Set before the tool runs. The outputs recorded (every one when empty).
  std::vector<std::string> only;
  // How many of the latest recorded messages the host holds; older ones are let go as they are passed.
  size_t hold = kHoldAll;
  // Sees each recorded output while its message is still held (to read messages the host lets go).
  std::function<void(const RecordedOutput&)> onOutput;
  zAlloc allocator = nullptr;

  std::vector<RecordedOutput> outputs;
  std::vector<RecordedUserMessage> userMessages;
  int syncs = 0;
  int interfaceChanges = 0;

private:
  bool IsRecorded(const std::string& id) const {
    for (const auto& name : only)
      if (name == id) return true;
    return false;
  }
};

} // namespace Pipe::Testing

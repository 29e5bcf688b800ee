// A tool driven through the host's tool runner as the tool tests need it: initialised, settings by key
// path, one input set at a time, and what it declared and sent.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <zApi/zObject.h>

#include "ToolRunner.h"

namespace HostTesting {

using Settings = std::vector<std::pair<std::string, TlPryx::Json>>;

template <class Tool>
struct ToolHarness {
  // `input` names the input that Run feeds; empty for a tool that takes none.
  explicit ToolHarness(const Settings& settings = {}, std::string input = {})
      : tool(std::make_shared<Tool>()), runner(std::make_unique<TlPryx::ToolRunner>(tool)), input_(std::move(input)) {
    runner->Init();
    runner->SetParams(settings);
  }

  std::shared_ptr<Tool> tool;
  std::unique_ptr<TlPryx::ToolRunner> runner;

  void Set(const Settings& settings) { runner->SetParams(settings); }
  // One input set, `message` on the named input (the tool is started first when it is not).
  bool Run(zObject message = nullptr) {
    if (!runner->Started()) runner->Start();
    std::vector<TlPipe::Tools::MessageInput> inputs;
    if (!input_.empty()) inputs.push_back({input_, {Tl::Object(message)}});
    return runner->ProcessInputSet(std::move(inputs));
  }
  std::vector<std::string> DeclaredOutputs() const { return runner->DeclaredOutputIds(); }
  // Ids of what the tool sent, in order.
  std::vector<std::string> SentOutputs() const { return runner->SentOutputIds(); }
  zObject Last(const std::string& outputId) const { return runner->LastSentOn(outputId); }
  auto* Element() const { return tool->GetElement(); }

private:
  std::string input_;
};

} // namespace HostTesting

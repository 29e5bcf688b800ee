// Fixtures of the side rotation tool's tests: the tool class with its state in reach, driven by the
// host harness.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <zApi/zObject.h>

#include "SideRotationAlign.h"
#include "ToolRunner.h"

namespace SideRotationTesting {

class ProbeSideRotation : public Nd::Tools::SideRotationAlignPlugin {
public:
  ToolParams& ProbeParams() { return parameters; }
  int State() const { return state; }
  void ReadEngine() { GetParamAttrs(); }
  void ReadElement() { GetElementParams(); }
};

using Settings = std::vector<std::pair<std::string, TlPryx::Json>>;

struct Harness {
  explicit Harness(const Settings& settings = {});
  std::shared_ptr<ProbeSideRotation> tool;
  std::unique_ptr<TlPryx::ToolRunner> runner;

  void Set(const Settings& settings) { runner->SetParams(settings); }
  // One input set with `surface` on the input "Surface" (the tool is started first when it is not).
  bool Run(zObject surface);
  std::vector<std::string> DeclaredOutputs() const { return runner->DeclaredOutputIds(); }
  std::vector<std::string> SentOutputs() const { return runner->SentOutputIds(); }
  zObject Last(const std::string& outputId) const { return runner->LastSentOn(outputId); }
  ZykElement* Element() const { return tool->GetElement(); }
};

// The placement outputs, in the order the engine declares them.
std::vector<std::string> PlacementIds();

} // namespace SideRotationTesting

// Fixtures of the side rotation tool's tests: the tool class with its state in reach, driven by the
// host harness.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>
#include <zApi/zObject.h>

#include "SideRotationAlign.h"
#include <host/ToolHarness.h>

namespace SideRotationTesting {

class ProbeSideRotation : public Nd::Tools::SideRotationAlignPlugin {
public:
  ToolParams& ProbeParams() { return parameters; }
  int State() const { return state; }
  void ReadEngine() { GetParamAttrs(); }
  void ReadElement() { GetElementParams(); }
};

using HostTesting::Settings;

struct Harness : HostTesting::ToolHarness<ProbeSideRotation> {
  explicit Harness(const Settings& settings = {}) : ToolHarness(settings, "Surface") {}
};

// The placement outputs, in the order the engine declares them.
std::vector<std::string> PlacementIds();

} // namespace SideRotationTesting

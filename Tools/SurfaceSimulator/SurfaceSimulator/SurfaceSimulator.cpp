// The simulator's skeleton: construction, description, life cycle and the action defaults.
#include "SurfaceSimulator.h"
#include <Tl/TlGetText.h>

namespace Nd::Tools {

SurfaceSimulatorPlugin::SurfaceSimulatorPlugin() = default;
SurfaceSimulatorPlugin::~SurfaceSimulatorPlugin() = default;

void SurfaceSimulatorPlugin::Describe(TlPipe::Tools::ToolInfo& info) {
  info.SetType("SurfaceSimulator");
  info.SetDisplayName(Tl::TlGetText::DGetText("nd", "Surface Simulator"));
  info.SetDescription(Tl::TlGetText::DGetText("nd", "Surface Simulator."));
  info.AddCategory(Tl::TlGetText::DGetText("nd", "Simulator"));
  Nd::Tools::CommonTool::Describe(info);
}

// The base Init runs first with the parameter tree, then Initialize builds the engine's simulator
// tree and reads it into the parameters; state ends at 0 (idle), the only state in which
// UpdateParamAttrs refreshes anything.
void SurfaceSimulatorPlugin::Init(TlPipe::Tools::IToolHost& host) {
  TlPipe::Tools::CommonTool::Init(host, parameters);
  Initialize();
  state = 0;
}

// State is 1 while the base Start runs and 2 afterwards; any parameter refresh that arrives during
// or after the start is skipped by UpdateParamAttrs, so the engine is left alone while it runs.
void SurfaceSimulatorPlugin::Start() {
  state = 1;
  Nd::Tools::CommonTool::Start();
  state = 2;
}

void SurfaceSimulatorPlugin::Stop() {
  state = 3;
  Nd::Tools::CommonTool::Stop();
  state = 0;
}

// The tool's current values are pushed into the engine before Process, so each run uses what the
// user last set.
void SurfaceSimulatorPlugin::Execute(InputSet& inputs) {
  SetParamAttrs();
  Process(inputs);
}

void SurfaceSimulatorPlugin::UpdateParams() { UpdateParamAttrs(); }

void SurfaceSimulatorPlugin::OnOutputParamsChanged(ToolOutputInfo&) {}

// Every action is enabled, and none carries parameters of its own (an empty pointer).
bool SurfaceSimulatorPlugin::IsActionEnabled(const std::string&) { return true; }

std::shared_ptr<Tl::Params::Group> SurfaceSimulatorPlugin::GetActionParams(const std::string&,
                                                                           const Tl::Params::Group&) {
  return {};
}

} // namespace Nd::Tools

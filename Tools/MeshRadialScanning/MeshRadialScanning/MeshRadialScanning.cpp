// The tool's skeleton: construction, description, life cycle and the action defaults.
#include "MeshRadialScanning.h"
#include <Tl/TlGetText.h>

namespace Nd::Tools {

MeshRadialScanningPlugin::MeshRadialScanningPlugin() = default;
MeshRadialScanningPlugin::~MeshRadialScanningPlugin() = default;

void MeshRadialScanningPlugin::Describe(TlPipe::Tools::ToolInfo& info) {
  info.SetType("MeshRadialScanning");
  info.SetDisplayName(Tl::TlGetText::DGetText("nd", "Mesh Radial Scanning"));
  info.SetDescription(Tl::TlGetText::DGetText("nd", "Mesh Radial Scanning."));
  info.AddCategory(Tl::TlGetText::DGetText("nd", "Surface"));
  Nd::Tools::CommonTool::Describe(info);
}

// The base receives the parameter root before Initialize builds the engine's tree and reads the
// engine's values into those parameters; the tool then starts idle.
void MeshRadialScanningPlugin::Init(TlPipe::Tools::IToolHost& host) {
  TlPipe::Tools::CommonTool::Init(host, parameters);
  Initialize();
  state = 0;
}

// State marks starting, running and stopping around the base calls, so UpdateParamAttrs, which
// acts only at state 0, leaves the engine alone outside the idle state.
void MeshRadialScanningPlugin::Start() {
  state = 1;
  Nd::Tools::CommonTool::Start();
  state = 2;
}

void MeshRadialScanningPlugin::Stop() {
  state = 3;
  Nd::Tools::CommonTool::Stop();
  state = 0;
}

// The parameters are written to the engine before processing, so each run uses their current
// values.
void MeshRadialScanningPlugin::Execute(InputSet& inputs) {
  SetParamAttrs();
  Process(inputs);
}

void MeshRadialScanningPlugin::UpdateParams() { UpdateParamAttrs(); }

void MeshRadialScanningPlugin::OnOutputParamsChanged(ToolOutputInfo&) {}

// Every action is enabled, and an empty pointer means no action has parameters of its own.
bool MeshRadialScanningPlugin::IsActionEnabled(const std::string&) { return true; }

std::shared_ptr<Tl::Params::Group> MeshRadialScanningPlugin::GetActionParams(const std::string&,
                                                                             const Tl::Params::Group&) {
  return {};
}

} // namespace Nd::Tools

// The tool's skeleton: construction, description, life cycle and the action defaults.
#include "SideRotationAlign.h"
#include <Tl/TlGetText.h>

namespace Nd::Tools {

SideRotationAlignPlugin::SideRotationAlignPlugin() = default;
SideRotationAlignPlugin::~SideRotationAlignPlugin() = default;

void SideRotationAlignPlugin::Describe(TlPipe::Tools::ToolInfo& info) {
  info.SetType("SideRotationAlign");
  info.SetDisplayName(Tl::TlGetText::DGetText("nd", "Side Rotation Align"));
  info.SetDescription(Tl::TlGetText::DGetText("nd", "The tool performs side rotation alignment."));
  info.AddCategory(Tl::TlGetText::DGetText("nd", "Alignment"));
  Nd::Tools::CommonTool::Describe(info);
}

void SideRotationAlignPlugin::Init(TlPipe::Tools::IToolHost& host) {
  // The parameter group goes to the common Init before Initialize runs.
  TlPipe::Tools::CommonTool::Init(host, parameters);
  Initialize();
  state = 0;
}

void SideRotationAlignPlugin::Start() {
  // State stays 1 if the base Start throws, since 2 is only set after it returns.
  state = 1;
  Nd::Tools::CommonTool::Start();
  state = 2;
}

void SideRotationAlignPlugin::Stop() {
  // State is 3 while the base Stop runs and goes to 0 only when it returns.
  state = 3;
  Nd::Tools::CommonTool::Stop();
  state = 0;
}

void SideRotationAlignPlugin::Execute(InputSet& inputs) {
  // Runs on every input set before Process.
  SetParamAttrs();
  Process(inputs);
}

void SideRotationAlignPlugin::UpdateParams() { UpdateParamAttrs(); }

void SideRotationAlignPlugin::OnOutputParamsChanged(ToolOutputInfo&) {}

// Every action name is reported as enabled.
bool SideRotationAlignPlugin::IsActionEnabled(const std::string&) { return true; }

std::shared_ptr<Tl::Params::Group> SideRotationAlignPlugin::GetActionParams(const std::string&,
                                                                           const Tl::Params::Group&) {
  // An empty pointer: no action gets parameters of its own here.
  return {};
}

} // namespace Nd::Tools

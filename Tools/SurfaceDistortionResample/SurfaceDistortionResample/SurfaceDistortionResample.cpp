// The tool's skeleton: construction, description, life cycle, the calibration gate of Execute and the
// action defaults.
#include "SurfaceDistortionResample.h"
#include <Tl/Logging.h>
#include <Tl/TlGetText.h>

namespace Nd::Tools {

DistortionCorr2dPlugin::DistortionCorr2dPlugin() = default;
DistortionCorr2dPlugin::~DistortionCorr2dPlugin() = default;

void DistortionCorr2dPlugin::Describe(TlPipe::Tools::ToolInfo& info) {
  info.SetType("SurfaceDistortionResample");
  info.SetDisplayName(Tl::TlGetText::DGetText("nd", "Surface Distortion Resample"));
  info.SetDescription(Tl::TlGetText::DGetText("nd", "Surface Distortion Resample."));
  info.AddCategory(Tl::TlGetText::DGetText("nd", "Surface"));
  info.AddCategory(Tl::TlGetText::DGetText("nd", "Alignment"));
  Nd::Tools::CommonTool::Describe(info);
}

// The base Init runs before Initialize, which reads the engine into the parameters. Resetting
// state to 0 afterwards lets UpdateParamAttrs act, since it returns early whenever state is not 0.
void DistortionCorr2dPlugin::Init(TlPipe::Tools::IToolHost& host) {
  TlPipe::Tools::CommonTool::Init(host, parameters);
  Initialize();
  state = 0;
}

// While the base Start runs, state is 1, and afterwards it is 2. Because of this, parameter
// refreshes during start-up and while running are skipped by UpdateParamAttrs.
void DistortionCorr2dPlugin::Start() {
  state = 1;
  Nd::Tools::CommonTool::Start();
  state = 2;
}

// During the base Stop, state is 3. Refreshes are only accepted again once it returns to 0.
void DistortionCorr2dPlugin::Stop() {
  state = 3;
  Nd::Tools::CommonTool::Stop();
  state = 0;
}

// The input set is passed through when processing is off, when the mode is not Resampling, or when
// a calibration exists. The order matters: the parameters go into the engine before Process, and
// the calibration results are read back after it, so the calibrated flag reflects this run.
void DistortionCorr2dPlugin::Execute(InputSet& inputs) {
  if (!parameters.enableProcessing || parameters.workingMode != Resampling || parameters.calibrated) {
    SetParamAttrs();
    Process(inputs);
    GetCalibrationResults();
    return;
  }
  // Resampling without a model: the input set is refused, each time, and nothing is sent.
  Tl::Logging::Tl_Log(__LINE__, "SurfaceDistortionResample", Tl::Logging::LevelUserError, "SurfaceDistortionResample", "%s",
                      Tl::TlGetText::DGetText("nd", "[Surface Distortion Resample]: System not calibrated. Switch to "
                                                    "\"Alignment\" mode and run the tool first, or load a saved "
                                                    "calibration file."));
}

void DistortionCorr2dPlugin::UpdateParams() { UpdateParamAttrs(); }

void DistortionCorr2dPlugin::OnOutputParamsChanged(ToolOutputInfo&) {}

// Every action is reported as enabled. GetActionParams returns an empty pointer for any action.
bool DistortionCorr2dPlugin::IsActionEnabled(const std::string&) { return true; }

std::shared_ptr<Tl::Params::Group> DistortionCorr2dPlugin::GetActionParams(const std::string&,
                                                                           const Tl::Params::Group&) {
  return {};
}

} // namespace Nd::Tools

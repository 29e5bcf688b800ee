// The side rotation alignment tool: two sensors see a cylinder target and the engine fits the cylinder
// to what each saw, sending each sensor's placement and, when switched on, the radial residuals. The
// tool computes nothing itself: it keeps the engine's side rotation tree (command 7016, values also in
// the items after 7016 and 8532) and its parameter tree in step, and runs configuration-file load and
// save. The skeleton is here (SideRotationAlign.cpp), the parameter root in SideRotationAlignParams.cpp
// and the traffic with the engine in SideRotationAlignEngine.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <Tl/Params.h>
#include <TlNdTopoGeomIO/Def/AxisConfig.h>
#include <TlNdTopoGeomIO/Def/CalibrationBodies.h>
#include <TlNdTopoGeomIO/Def/CalibrationFileList.h>
#include <TlNdTopoGeomIO/Def/FrameConfig.h>
#include <TlNdTopoGeomIO/Def/SensorConfig.h>
#include <TlNdTopoGeomIO/TopoGeomTool.h>
#include <TlPipe/ToolInfo.h>

namespace Nd::Tools {

class SideRotationAlignPlugin : public TopoGeomTool {
public:
  static constexpr int32_t kCommandId = 7016;
  static constexpr int32_t kMarkerItemCommandId = 8532;

  class ToolParams : public Tl::Params::Group {
  public:
    ToolParams();

    Tl::Params::Value<bool> enableProcessing{false};
    TgIoCalibrationFileList::FileNameList fileNameList;
    TgIoSensorConfig::SensorParams2 sensors;
    TgIoAxisConfig::AxesParams axes;
    TgIoFrameConfig::FrameParams frames;
    TgIoCalibrationBodies::CylinderParams cylinder;
    Tl::Params::Enum<int32_t> stickMarkerCount{0};
    Tl::Params::Enum<int32_t> transformFormat{0};
    Tl::Params::Enum<int32_t> samplingStep{0};
    Tl::Params::Value<bool> outputSurface{true};
  };

  SideRotationAlignPlugin();
  ~SideRotationAlignPlugin() override;

  static void Describe(TlPipe::Tools::ToolInfo& info);

  void Init(TlPipe::Tools::IToolHost& host) override;
  void Start() override;
  void Stop() override;
  bool IsActionEnabled(const std::string& action) override;
  std::shared_ptr<Tl::Params::Group> GetActionParams(const std::string& action,
                                                     const Tl::Params::Group& current) override;
  using TopoGeomTool::GetActionParams;

protected:
  void Execute(InputSet& inputs) override;
  void UpdateParams() override;
  void OnOutputParamsChanged(ToolOutputInfo& output) override;

  void Initialize();
  void GetParamAttrs();
  void GetElementParams();
  void UpdateParamAttrs();
  void UpdateElementParams(bool force);
  void SetParamAttrs();
  void SetElementParams();

  // Reachable by tests through a derived probe.
  ToolParams parameters;
  int32_t commandId = kCommandId;
  bool dynamicOutput = false;
  int32_t state = 0; // 0 idle, 1 starting, 2 running, 3 stopping
  // The difference-surface switch the declared outputs were last matched to (-1: never). A change made
  // while running waits for the next idle refresh, so the engine never sends on an output not declared.
  int32_t switchedDifference = -1;
};

} // namespace Nd::Tools

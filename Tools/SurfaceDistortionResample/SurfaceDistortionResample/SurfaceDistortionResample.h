// The surface distortion resampling tool: in Alignment mode the engine fits a distortion model on a
// checkerboard; in Resampling mode it applies the model to live surfaces. The tool moves its parameters
// to and from the engine's distortion tree (command 7058, values also in the item after 12501), shows
// them by mode, refuses to resample without a calibration and reads the alignment's results back.
// The skeleton is here (SurfaceDistortionResample.cpp), the parameter root in
// SurfaceDistortionResampleParams.cpp and the traffic with the engine in SurfaceDistortionResampleEngine.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <Tl/Params.h>
#include <TlNdTopoGeomIO/Def/CalibrationFileList.h>
#include <TlNdTopoGeomIO/Def/SensorConfig.h>
#include <TlNdTopoGeomIO/TopoGeomTool.h>
#include <TlPipe/ToolInfo.h>

namespace Nd::Tools {

class DistortionCorr2dPlugin : public TopoGeomTool {
public:
  static constexpr int32_t kCommandId = 7058;
  static constexpr int32_t kItemCommandId = 12501;

  enum WorkingMode : int32_t { Resampling = 0, Alignment = 1 };
  enum OutputKind : int32_t { Heightmap = 0, PointCloud = 1 };

  class ToolParams : public Tl::Params::Group {
  public:
    ToolParams();

    Tl::Params::Value<bool> enableProcessing{false};
    Tl::Params::Enum<int32_t> workingMode{Alignment};
    TgIoCalibrationFileList::FileNameList fileNameList;
    TgIoSensorConfig::SensorParam sensor;
    Tl::Params::Value<bool> calibrated{false};
    Tl::Params::Enum<int32_t> polynOrder{5};
    Tl::Params::Value<int32_t> searchWidth{6};
    Tl::Params::Value<bool> useRotationCenter{false};
    Tl::Params::Enum<int32_t> outputSurface{PointCloud};
    Tl::Params::Value<double> outputWidth{0.0};
    Tl::Params::Value<double> outputLength{0.0};
    Tl::Params::Value<double> scaleX{0.0};
    Tl::Params::Value<double> scaleY{0.0};
    Tl::Params::Value<double> scaling{1.0};
    Tl::Params::Value<double> checkBoardWidth{0.0};
    Tl::Params::Value<double> uncertainty{0.0};
    Tl::Params::Value<double> radius{0.0};
  };

  DistortionCorr2dPlugin();
  ~DistortionCorr2dPlugin() override;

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
  void GetCalibrationResults();
  void SetParamAttrs();
  void SetElementParams();

  // Reachable by tests through a derived probe.
  ToolParams parameters;
  int32_t commandId = kCommandId;
  bool dynamicOutput = false;
  int32_t state = 0; // 0 idle, 1 starting, 2 running, 3 stopping
  // The output kind the switches were last set for (-1: never). The engine's item cannot tell: every
  // input set writes the parameter into it, so a change made while running would look done already.
  int32_t switchedOutput = -1;
};

} // namespace Nd::Tools

// The surface simulator: a topographic tool that has the engine simulate scans of a calibration body or
// a loaded mesh. It computes nothing itself: it keeps the engine's simulator tree (command 7052) and its
// parameter tree in step, and the topographic base runs the engine and sends what it simulated.
// The skeleton is here (SurfaceSimulator.cpp), the parameter root in SurfaceSimulatorParams.cpp and the
// traffic with the engine in SurfaceSimulatorEngine.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <Tl/Params.h>
#include <TlNdTopoGeomIO/Def/AxisConfig.h>
#include <TlNdTopoGeomIO/Def/CalibrationBodies.h>
#include <TlNdTopoGeomIO/Def/CalibrationFileList.h>
#include <TlNdTopoGeomIO/Def/ExternalFileList.h>
#include <TlNdTopoGeomIO/Def/SensorConfig.h>
#include <TlNdTopoGeomIO/Def/SimulatorConfig.h>
#include <TlNdTopoGeomIO/TopoGeomTool.h>
#include <TlPipe/ToolInfo.h>

namespace Nd::Tools {

class SurfaceSimulatorPlugin : public TopoGeomTool {
public:
  static constexpr int32_t kCommandId = 7052;

  // What the engine puts out: 0 the mesh, 1 to 4 point clouds, 5 to 8 height maps ("Active" and "All"
  // reach the engine only through the value itself).
  enum ProcessingMode : int32_t {
    Mesh = 0,
    PointCloudActive = 1,
    PointCloudAll = 4,
    HeightmapActive = 5,
    HeightmapAll = 8,
  };

  class ToolParams : public Tl::Params::Group {
  public:
    ToolParams();

    // Stored in this order; shown in the order of registration (SurfaceSimulatorParams.cpp).
    Tl::Params::Value<bool> enableProcessing{false};
    TgIoExternalFileList::FileNameList externFile;
    TgIoCalibrationFileList::FileNameList fileNameList;
    TgIoSensorConfig::SensorParams sensors;
    TgIoCalibrationBodies::CalibBodiesParams body;
    TgIoSimulatorConfig::simulatorParams simulator;
    TgIoAxisConfig::AxesParams axes;
    Tl::Params::Enum<ProcessingMode> outputMode{Mesh};
    Tl::Params::Value<bool> storeBcd{false};
    Tl::Params::Value<bool> useMeshViewer{false};
    Tl::Params::Value<bool> useArrayedSurface{true};
  };

  SurfaceSimulatorPlugin();
  ~SurfaceSimulatorPlugin() override;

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
};

} // namespace Nd::Tools

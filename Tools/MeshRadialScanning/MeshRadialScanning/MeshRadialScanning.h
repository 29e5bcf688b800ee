// The mesh radial scanning tool: a topographic tool that has the engine scan its input mesh around the
// R axis, frame by frame, and put out a height map, a point cloud or a mesh. It computes nothing itself:
// it keeps the engine's tree (command 7017) and its parameter tree in step and chooses the output kind.
// The skeleton is here (MeshRadialScanning.cpp), the parameter root in MeshRadialScanningParams.cpp and
// the traffic with the engine in MeshRadialScanningEngine.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <Tl/Params.h>
#include <TlNdTopoGeomIO/Def/AxisConfig.h>
#include <TlNdTopoGeomIO/Def/CalibrationFileList.h>
#include <TlNdTopoGeomIO/Def/FrameConfig.h>
#include <TlNdTopoGeomIO/Def/SensorConfig.h>
#include <TlNdTopoGeomIO/TopoGeomTool.h>
#include <TlPipe/ToolInfo.h>

namespace Nd::Tools {

class MeshRadialScanningPlugin : public TopoGeomTool {
public:
  static constexpr int32_t kCommandId = 7017;

  enum ProcessingMode : int32_t { Heightmap = 0, PointCloud = 1, Mesh = 2 };

  class ToolParams : public Tl::Params::Group {
  public:
    ToolParams();

    Tl::Params::Value<bool> enableProcessing{false};
    TgIoCalibrationFileList::FileNameList fileNameList;
    TgIoSensorConfig::SensorParams sensors;
    TgIoAxisConfig::AxesParams axes;
    TgIoFrameConfig::FrameParams frames;
    Tl::Params::Enum<ProcessingMode> outputMode{Mesh};
    Tl::Params::Value<bool> storeBcd{false};
  };

  MeshRadialScanningPlugin();
  ~MeshRadialScanningPlugin() override;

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
  // The output kind the switches were last set for (-1: never), so that a switch the engine's item
  // does not show (the item written, the switches not) is still made.
  int32_t switchedOutput = -1;
};

} // namespace Nd::Tools

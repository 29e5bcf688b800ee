// A topographic tool for tests: the common frame (Init, Start, Stop, Execute, UpdateParams, action
// defaults) around a small parameter root of sensors, axes and the configuration-file list.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include <TlNdTopoGeomIO/Def/AxisConfig.h>
#include <TlNdTopoGeomIO/Def/CalibrationFileList.h>
#include <TlNdTopoGeomIO/Def/SensorConfig.h>
#include <TlNdTopoGeomIO/TopoGeomTool.h>

namespace Nd::Tools {

class TestTopoToolPlugin : public TopoGeomTool {
public:
  class ToolParams : public Tl::Params::Group {
  public:
    ToolParams();
    TgIoCalibrationFileList::FileNameList fileNameList;
    TgIoSensorConfig::SensorParams sensors;
    TgIoAxisConfig::AxesParams axes;
  };

  TestTopoToolPlugin();
  ~TestTopoToolPlugin() override;

  static void Describe(TlPipe::Tools::ToolInfo& info);

  void Init(TlPipe::Tools::IToolHost& host) override;
  void Start() override;
  void Stop() override;
  bool IsActionEnabled(const std::string& action) override;
  std::shared_ptr<Tl::Params::Group> GetActionParams(const std::string& action,
                                                     const Tl::Params::Group& current) override;
  using TopoGeomTool::GetActionParams;

  // What the tests look at and arrange.
  int State() const { return state_; }
  ToolParams& Parameters() { return params_; }
  int commandForInit = 7052;       // the tree Initialize builds
  int stateSetByInitialize = -1; // Initialize leaves the state at this value when not -1
  bool throwOnLifeCycle = false; // the base's start and stop then throw
  std::vector<std::string> calls; // the tool's own operations, in order

protected:
  void Execute(InputSet& inputs) override;
  void UpdateParams() override;
  void OnOutputParamsChanged(ToolOutputInfo& output) override;
  void OnLifeCycleUpdated() override;

private:
  void Initialize();
  void UpdateParamAttrs();
  void SetParamAttrs();

  ToolParams params_;
  int commandId_ = 7052;
  bool dynamicOutput_ = false;
  int state_ = 0;
};

} // namespace Nd::Tools

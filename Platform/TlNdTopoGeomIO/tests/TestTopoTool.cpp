/*
 * Implements the test tool's lifecycle around TopoGeomTool. Init hands params_ to the common frame
 * and runs Initialize, which builds the engine tree, reads the sensor and axis settings from the
 * element, and declares the inputs and outputs; Init then sets state_ to 0. Start and Stop store 1
 * and 3 before the base call and 2 and 0 after it, so a throwing base leaves the intermediate
 * state. UpdateParamAttrs acts only at state 0, and Execute writes the parameters to the element
 * before Process runs the engine. Each operation the tool performs itself is appended to calls.
 */
#include "TestTopoTool.h"
#include <Tl/Exception.h>
#include <TlPipe/ToolInfo.h>

namespace Nd::Tools {

TestTopoToolPlugin::ToolParams::ToolParams() {
  AddMember(fileNameList, "fileNameList", "Configuration File");
  AddMember(sensors, "sensors", "Sensors");
  AddMember(axes, "axes", "Axes Configuration");
}

TestTopoToolPlugin::TestTopoToolPlugin() = default;
TestTopoToolPlugin::~TestTopoToolPlugin() = default;

void TestTopoToolPlugin::Describe(TlPipe::Tools::ToolInfo& info) {
  info.SetType("TestTopoTool");
  Nd::Tools::CommonTool::Describe(info);
}

void TestTopoToolPlugin::Init(TlPipe::Tools::IToolHost& host) {
  TlPipe::Tools::CommonTool::Init(host, params_);
  Initialize();
  // This runs after Initialize, so it overrides any state stateSetByInitialize made Initialize
  // store.
  state_ = 0;
}

void TestTopoToolPlugin::Start() {
  state_ = 1;
  Nd::Tools::CommonTool::Start();
  state_ = 2;
}

void TestTopoToolPlugin::Stop() {
  state_ = 3;
  Nd::Tools::CommonTool::Stop();
  state_ = 0;
}

void TestTopoToolPlugin::Execute(InputSet& inputs) {
  SetParamAttrs();
  Process(inputs);
}

void TestTopoToolPlugin::UpdateParams() { UpdateParamAttrs(); }

void TestTopoToolPlugin::OnOutputParamsChanged(ToolOutputInfo&) {}

bool TestTopoToolPlugin::IsActionEnabled(const std::string&) { return true; }

std::shared_ptr<Tl::Params::Group> TestTopoToolPlugin::GetActionParams(const std::string&, const Tl::Params::Group&) {
  return {};
}

void TestTopoToolPlugin::OnLifeCycleUpdated() {
  if (throwOnLifeCycle) TL_THROW(zERROR_NOT_READY, "TestTopoToolPlugin::OnLifeCycleUpdated");
}

void TestTopoToolPlugin::Initialize() {
  constexpr const char* origin = "Nd::Tools::TestTopoToolPlugin::Initialize";
  calls.push_back("Initialize");
  // commandForInit is read on each Initialize, so a test can choose the tree to build before
  // calling Init.
  commandId_ = commandForInit;
  ZykElement* element = GetElement();
  // Without an element, Initialize throws zFAIL with this origin before making any engine call.
  if (element == nullptr) TL_THROW(zFAIL, origin);
  TL_CHECK(ZykElement_CreateBuildInTree(element, commandId_), origin);
  params_.sensors.GetParamAttrs(element);
  params_.axes.GetParamAttrs(element);
  UpdateParamAttrs();
  SetInputInfo();
  UpdateDynamicOutput(dynamicOutput_, 0);
  if (stateSetByInitialize != -1) state_ = stateSetByInitialize;
}

void TestTopoToolPlugin::UpdateParamAttrs() {
  // Any state other than idle makes the update do nothing, and nothing is recorded in calls.
  if (state_ != 0) return;
  calls.push_back("UpdateParamAttrs");
  ZykElement* element = GetElement();
  const int op = params_.fileNameList.operation;
  // A save writes the sensors to the element before the file list acts. A load that reports done
  // reads the sensors back afterwards.
  if (op == TgIoCalibrationFileList::OperationSave) params_.sensors.SetParamAttrs(element);
  const bool done = params_.fileNameList.UpdateParamAttrs(element);
  if (done && op == TgIoCalibrationFileList::OperationLoad) params_.sensors.GetParamAttrs(element);
  params_.sensors.UpdateParamAttrs(element);
  params_.axes.UpdateParamAttrs(element);
  // The outputs are selected again after every update, so the declared outputs follow any switch
  // the update changed.
  UpdateDynamicOutput(dynamicOutput_, 0);
}

void TestTopoToolPlugin::SetParamAttrs() {
  calls.push_back("SetParamAttrs");
  ZykElement* element = GetElement();
  params_.sensors.SetParamAttrs(element);
  params_.axes.SetParamAttrs(element);
}

} // namespace Nd::Tools

// A tool over the support base that opens its protected calls to the tests.
#pragma once
#include <functional>
#include <Tl/Params.h>
#include <NdZykHelper/NdCommonTool.h>

namespace NdTest {

// Opens CommonTool's protected members to the tests through using-declarations and counts each
// Execute.
class ProbeTool : public Nd::Tools::CommonTool {
public:
  void Init(TlPipe::Tools::IToolHost& host) override {
    // SurfaceInput is added before the base Init runs with the root group, which is why the tests
    // always find it as the first input.
    AddInput("SurfaceInput").AddAcceptedDataFormat(TlPipe::PipeDataType::UniformSurface, false);
    CommonTool::Init(host, root);
  }
  using CommonTool::AddAnchorInputs;
  using CommonTool::AddMeasurementOutput;
  using CommonTool::AddOutput;
  using CommonTool::AddRenderingOutput;
  using CommonTool::AllAnchorsInactive;
  using CommonTool::CalculateRelativeRegion;
  using CommonTool::RefreshRegionsUnitLabels;
  using CommonTool::FindOutputById;
  using CommonTool::HandleDynamicInput;
  using CommonTool::LogUserMessage;
  using CommonTool::RegisterAnchoredRegion;
  using CommonTool::RenderGraphics;
  using CommonTool::SendAllNullOutputs;
  using CommonTool::SendMeasurement;
  using CommonTool::SendMeasurementInPosition;
  using CommonTool::SendProfile;
  using CommonTool::SendScannerToolSyncMsg;
  using CommonTool::SendString;
  using CommonTool::SendSurface;
  using CommonTool::SurfaceMsg;
  zAlloc Allocator() const { return allocator; }

  // Parameter group passed to the base Init.
  Tl::Params::Group root{"root"};
  // Called from Execute with the input set, so a test can read tool state while ProcessInputSet
  // runs.
  std::function<void(TlPipe::Tools::InputSet&)> onExecute;
  // Number of Execute calls so far.
  int executed = 0;

protected:
  void Execute(TlPipe::Tools::InputSet& inputs) override {
    ++executed;
    if (onExecute) onExecute(inputs);
  }
};

} // namespace NdTest

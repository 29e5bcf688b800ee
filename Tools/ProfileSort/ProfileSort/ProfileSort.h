// The profile sort tool: raw profile frames in, one uniform surface per part out. The class only wires
// stages: the input road (ProfileSortRoad.cpp), the algorithm (ProfileSortAlgo) and the outputs
// (ProfileSortOutputs.cpp); declarations and the parameter refresh are in ProfileSort.cpp.
#pragma once
#include <cstdint>
#include <vector>
#include <Tl/Object.h>
#include <NdZykHelper/NdCommonTool.h>
#include <TlPipe/ToolInfo.h>
#include <TlVision/TlVision.h>

#include "ProfileSortAlgo.h"
#include "ProfileSortParams.h"
#include "SurfaceMessagePool.h"

namespace Nd::Tools {

class ProfileSort : public CommonTool {
public:
  using ProfileSortParams = Nd::Tools::ProfileSortParams;

  // Where "Save All Profiles" records; no parameter changes it.
  static constexpr const char* kRecordFolder = "C:/TlTools/ProfileSort";

  ProfileSort();
  ~ProfileSort() override;

  static void Describe(TlPipe::Tools::ToolInfo& info);

  void Init(TlPipe::Tools::IToolHost& host) override;
  void Start() override;
  void Stop() override;
  bool IsActionEnabled(const std::string& action) override;
  std::shared_ptr<Tl::Params::Group> GetActionParams(const std::string& action,
                                                     const Tl::Params::Group& current) override;
  using CommonTool::GetActionParams;

protected:
  void Execute(TlPipe::Tools::InputSet& inputs) override;
  void UpdateParams() override;

private:
  // Input road.
  void ExtractInputMsgs(TlPipe::Tools::InputSet& inputs, std::vector<Tl::Object>& frame);
  void PrepareSurface(Frame frame);
  void ApplySettings(Frame frame);
  // Outputs.
  void OutputPerFrame(int64_t frameIndex);
  void SendFrameCount(int64_t count);
  // Parameter refresh steps.
  void RefreshDynamicInputs();
  void RefreshUsedFlags();
  void ResetObjectLengthIfAsked();
  void RefreshDiagnosticOutputs();

protected:
  // Reachable by tests and benchmarks through a derived probe.
  void OutputPerSurface(const TvStamp* stamp);
  ProfileSortParams params;
  ProfileSortAlgo algorithm;
  bool reinitPending = true;
  std::vector<Tl::Object> frameMessages; // the current frame, held until the next input set
  // The "FrameCount" message sent for each count; sent again once the host has let go of it.
  std::vector<Tl::Object> frameCountMessages;
  SurfaceMessagePool surfaceMessages; // the "Surface" output's messages, filled again once the host lets go
};

} // namespace Nd::Tools

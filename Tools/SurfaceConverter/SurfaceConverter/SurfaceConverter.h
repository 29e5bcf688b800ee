// The surface converter tool: intensity to heights (mode 0), or heights kept with an intensity made
// from a second surface's heights (mode 1).
#pragma once
#include <cstdint>
#include <string>
#include <Tl/Params.h>
#include <NdZykHelper/NdCommonTool.h>
#include <TlPipe/ToolInfo.h>
#include <zApi/zArray.h>

namespace Nd::Tools {

class SurfaceConverter : public CommonTool {
public:
  struct SurfaceConverterParams : Tl::Params::Group {
    SurfaceConverterParams();
    Tl::Params::Enum<int32_t> mode{0};
  };

  SurfaceConverter();
  ~SurfaceConverter() override;

  static void Describe(TlPipe::Tools::ToolInfo& info);
  void Init(TlPipe::Tools::IToolHost& host) override;
  bool IsActionEnabled(const std::string& action) override;
  std::shared_ptr<Tl::Params::Group> GetActionParams(const std::string& action,
                                                     const Tl::Params::Group& current) override;
  using CommonTool::GetActionParams;

protected:
  void Execute(TlPipe::Tools::InputSet& inputs) override;
  void UpdateParams() override;

  SurfaceConverterParams params;
};

// A new 8-bit intensity array of the target's size (owned by the caller): the source heights resampled
// bilinearly onto the target grid and stretched over 0..255 between their least and greatest value.
// Points without a target height or without four valid source neighbours get 0. Throws
// Tl::Exception: -996 for arrays that are not 16-bit heights and for a zero or non-finite scale, an
// array's status when one cannot be made.
zArray2 GenerateIntensityFromHeightmap(zArray2 target, const zPoint3d64f& targetOffset, const zPoint3d64f& targetScale,
                                       zArray2 source, const zPoint3d64f& sourceOffset, const zPoint3d64f& sourceScale,
                                       zAlloc alloc);

} // namespace Nd::Tools

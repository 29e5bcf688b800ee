// The surface OCR tool: text on a region of a uniform surface, read by the OCR engine. The class wires
// the stages: extraction (RegionImage), resampling (Normalization), binarisation and refinement
// (Binarization), the engine (TessSetup) and the result (OcrResult); the road is SurfaceOcrRoad.cpp.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <NdZykHelper/NdCommonTool.h>
#include <Tl/Object.h>
#include <TlPipe/ToolInfo.h>
#include <TlVision/TlVision.h>

#include "PreparationBounds.h"
#include "SurfaceOcrParams.h"
#include "TessSetup.h"

namespace tesseract {
class TessBaseAPI;
}

namespace Nd::Tools {

class SurfaceOcr : public CommonTool {
public:
  using SurfaceOcrParams = Nd::Tools::SurfaceOcrParams;
  using DataType = OcrDataType;

  SurfaceOcr();
  ~SurfaceOcr() override;

  static void Describe(TlPipe::Tools::ToolInfo& info);

  void Init(TlPipe::Tools::IToolHost& host) override;
  void Start() override;
  bool IsActionEnabled(const std::string& action) override;
  std::shared_ptr<Tl::Params::Group> GetActionParams(const std::string& action,
                                                     const Tl::Params::Group& current) override;
  using CommonTool::GetActionParams;

protected:
  void Execute(TlPipe::Tools::InputSet& inputs) override;
  void UpdateParams() override;

  // The region's 8-bit image (RegionImage.h); none for an empty box.
  Tl::Object ExtractInput(TvSurfaceMsg msg, Nd::ZykHelper::FlexibleSurfaceRegion& region, DataType dataType,
                          bool lightOnDark, zPoint3d64f& corner, zPoint3d64f& label,
                          const PreparationBounds* bounds = nullptr);

  // Reachable by tests through a derived probe.
  SurfaceOcrParams params;
  bool modelsReady = false;
  std::unique_ptr<tesseract::TessBaseAPI> engine;
  std::string trainedDataFolder;
  int32_t appliedPsm = 0;
  int32_t appliedLanguageMode = 0;
  std::string appliedWhitelist;
  std::string appliedBlacklist;
  std::string appliedPattern;

private:
  // The guarded part of Execute: everything from the surface to the four sends.
  void ReadText(TvSurfaceMsg msg);
};

} // namespace Nd::Tools

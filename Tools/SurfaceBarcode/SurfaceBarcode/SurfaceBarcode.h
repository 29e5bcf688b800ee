// The surface barcode tool: one code in a region of a uniform surface (heights or intensity), with
// its text, position, validity, three diagnostic images and the renderings; learning of the code
// settings from the last image. Declarations, life cycle and the parameter refresh are here; the
// processing of an input set is SurfaceBarcodeExecute.cpp.
#pragma once
#include <memory>
#include <string>
#include <NdZykHelper/NdCommonTool.h>
#include <TlPipe/ToolInfo.h>
#include "BarcodeTypes.h"
#include "CodeSearch.h"
#include "MatTemplated.h"
#include "Preparation.h"
#include "SurfaceBarcodeParams.h"

namespace Nd::Tools {

// Why a surface's offset and scale cannot place its points (a value that is not finite, a pitch of
// 0, positions or heights beyond single precision), or empty when they can.
std::string PlacementProblem(const zPoint3d64f& offset, const zPoint3d64f& scale, double cols, double rows);

class SurfaceBarcode : public CommonTool {
public:
  using DataType = Barcode::DataType;
  using OPMode = Barcode::OPMode;
  using CodeType = Barcode::CodeType;
  using ThresholdMode = Barcode::ThresholdMode;
  using SurfaceBarcodeParams = Nd::Tools::SurfaceBarcodeParams;

  static constexpr uint32_t kColour = 0xFFFF0000u;
  static constexpr double kSize = 3.0;

  SurfaceBarcode();
  ~SurfaceBarcode() override;

  static void Describe(TlPipe::Tools::ToolInfo& info);

  void Init(TlPipe::Tools::IToolHost& host) override;
  void Start() override;
  void Stop() override;

protected:
  void Execute(TlPipe::Tools::InputSet& inputs) override;
  void UpdateParams() override;
  void RefreshUsedFlags() { params.RefreshUsedFlags(); }

  SurfaceBarcodeParams params;
  int32_t learnMode = 0;
  Barcode::CodeSettings learnedSettings;
  int32_t learnedFound = 0;
  std::unique_ptr<Nd::Vision::MatTemplatedz8u> keptImage;
  zPoint3d64f keptScale{0, 0, 0};
  // The searches; tests put a fake in its place.
  std::unique_ptr<CodeSearch> searcher;

private:
  void SendNoImageSurfaces(const zPoint3d64f& offset, const zPoint3d64f& scale);
  void SendDiagnostic(const char* name, const Nd::Vision::MatTemplatedz8u& image);

  // Working images and the diagnostic height array, rewritten whole by every input set and kept for
  // the next one so that a stream of same-sized regions allocates no image memory.
  Barcode::PreparedImages work_;
  // The second look's images: the heights again through the other conversion (Heightmap only).
  Barcode::PreparedImages second_;
  Tl::Object diagnosticHeights_;
};

} // namespace Nd::Tools

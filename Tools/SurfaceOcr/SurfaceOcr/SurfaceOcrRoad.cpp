// The road of one input set: region image, square pixels, binary image, engine, the four outputs.
#include <exception>
#include <memory>
#include <Tl/Exception.h>
#include <tesseract/baseapi.h>

#include "Binarization.h"
#include "ImageConversions.h"
#include "Normalization.h"
#include "OcrResult.h"
#include "RegionImage.h"
#include "SurfaceOcr.h"

namespace Nd::Tools {

namespace {

constexpr const char* kExecuteOrigin = "Nd::Tools::SurfaceOcr::Execute";

// Ends the run with null outputs, as every failure of the road does.
class NoReading : public std::exception {
public:
  explicit NoReading(const char* why) : why_(why) {}
  const char* what() const noexcept override { return why_; }

private:
  const char* why_;
};

struct TextDeleter {
  void operator()(char* text) const noexcept { delete[] text; }
};

} // namespace

Tl::Object SurfaceOcr::ExtractInput(TvSurfaceMsg msg, Nd::ZykHelper::FlexibleSurfaceRegion& region,
                                    DataType dataType, bool lightOnDark, zPoint3d64f& corner, zPoint3d64f& label) {
  return ExtractRegionImage(msg, region, dataType, lightOnDark, corner, label, allocator);
}

void SurfaceOcr::Execute(TlPipe::Tools::InputSet&) {
  if (!modelsReady) TL_THROW(zERROR_NOT_READY, kExecuteOrigin);
  try {
    ReadText(SurfaceMsg());
  } catch (const std::exception&) {
    SendAllNullOutputs();
  }
}

void SurfaceOcr::ReadText(TvSurfaceMsg msg) {
  const DataType dataType = params.dataType.Get();
  if (dataType == DataType::Intensity && !TvSurfaceMsg_HasIntensity(msg)) TL_THROW(zERROR_NOT_FOUND, kExecuteOrigin);
  zPoint3d64f scale = TvSurfaceMsg_Scale(msg);

  zPoint3d64f corner{}, label{};
  Tl::Object image = ExtractInput(msg, params.regions, dataType, params.lightOnDark.Get(), corner, label);
  if (!image) throw NoReading("the region holds no point of the surface");
  const double factor = params.scaleFactor.Get();
  if (!(scale.x == scale.y && factor == 1.0)) image = ResizeArray8(image.Get(), factor, scale, allocator);

  // An image nobody can read (empty, or without any text pixel) never reaches Leptonica or the engine.
  PixPtr grey = Array8uToPix(image.Get());
  if (!grey) throw NoReading("the region's image is empty");
  PixPtr binary = Threshold(grey.get(), params.thresholdMode.Get(), params.halfWindowSize.Get(),
                            params.thresholdMultiplier.Get(), params.threshold.Get());
  ClipBox clip;
  RefineBinary(params.filters, params.filterCount.Get(), params.refineBinary.Get(), binary, &clip);
  if (!binary) throw NoReading("no text pixel in the region");

  engine->SetImage(binary.get());
  std::unique_ptr<char[], TextDeleter> text(engine->GetUTF8Text());
  if (!text) throw NoReading("the engine read nothing");
  TrimTrailingLineFeeds(text.get());

  PixPtr thresholded(engine->GetThresholdedImage());
  Tl::Object intensities, heights;
  if (thresholded) {
    intensities = Pix1ToArray8u(thresholded.get(), allocator);
    heights = Pix1ToArray16s(thresholded.get(), allocator);
  }
  // The engine's image starts kTextBorder pixels before the clipped foreground.
  const zPoint3d64f origin{corner.x + (clip.x - kTextBorder) * scale.x, corner.y + (clip.y - kTextBorder) * scale.y,
                           corner.z};
  SendSurface("DiagnosticImage", heights.Get(), intensities.Get(), origin, scale, false, nullptr, 1);

  const std::string& validation = params.validation.Get();
  const bool found = !validation.empty() && MatchesIgnoringBlanks(text.get(), validation);
  SendMeasurementInPosition("Found", found ? 1.0 : 0.0, label, false, nullptr);

  TlPipe::Tools::ToolOutputInfo* textOutput = FindOutputById("Text");
  if (textOutput == nullptr) TL_THROW(zERROR_NOT_FOUND, kExecuteOrigin);
  TlPipe::Tools::CommonTool::SendString(*textOutput, text.get(), npos, {z64F_NULL, z64F_NULL, z64F_NULL});

  Tl::Object graphic = ConstructGraphic(text.get(), label, allocator);
  RenderGraphics("ToolRender", graphic.Get(), 1, false);
}

} // namespace Nd::Tools

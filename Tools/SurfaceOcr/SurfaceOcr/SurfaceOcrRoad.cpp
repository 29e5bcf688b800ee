// The road of one input set: region image, square pixels, binary image, engine, the four outputs.
#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <zApi/zArray.h>

#include "Binarization.h"
#include "ImageConversions.h"
#include "Normalization.h"
#include "OcrResult.h"
#include "PreparationBounds.h"
#include "RegionImage.h"
#include "SurfaceOcr.h"

namespace Nd::Tools {

namespace {

constexpr const char* kExecuteOrigin = "Nd::Tools::SurfaceOcr::Execute";

// Ends the run with null outputs, as every failure of the road does.
class NoReading : public std::exception {
public:
  explicit NoReading(std::string why) : why_(std::move(why)) {}
  const char* what() const noexcept override { return why_.c_str(); }

private:
  std::string why_;
};

using Clock = std::chrono::steady_clock;

// The engine's progress monitor asks this whether to stop; it remembers that it said so.
struct Deadline {
  Clock::time_point end;
  bool passed = false;

  static bool Cancel(void* self, int /*words*/) {
    auto* deadline = static_cast<Deadline*>(self);
    if (Clock::now() >= deadline->end) deadline->passed = true;
    return deadline->passed;
  }
};

// Why an input set gave null outputs, for the log: the text of a Tl::Exception when it has one.
std::string Reason(const std::exception& e) {
  if (const auto* tl = dynamic_cast<const Tl::Exception*>(&e); tl != nullptr && !tl->Text().empty())
    return tl->Text();
  return e.what();
}

struct TextDeleter {
  void operator()(char* text) const noexcept { delete[] text; }
};

} // namespace

Tl::Object SurfaceOcr::ExtractInput(TvSurfaceMsg msg, Nd::ZykHelper::FlexibleSurfaceRegion& region,
                                    DataType dataType, bool lightOnDark, zPoint3d64f& corner, zPoint3d64f& label,
                                    const PreparationBounds* bounds) {
  return ExtractRegionImage(msg, region, dataType, lightOnDark, corner, label, allocator, bounds);
}

void SurfaceOcr::Execute(TlPipe::Tools::InputSet&) {
  if (!modelsReady) TL_THROW(zERROR_NOT_READY, kExecuteOrigin);
  try {
    ReadText(SurfaceMsg());
  } catch (const std::exception& e) {
    // Once per input set, so that an empty reading is never silent. A failing log changes nothing.
    Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserInfo, kExecuteOrigin, "Nothing read: %s",
                        Reason(e).c_str());
    SendAllNullOutputs();
  }
}

void SurfaceOcr::ReadText(TvSurfaceMsg msg) {
  // The whole reading is bounded: the preparation counts against the engine's time, and its memory
  // against the region's size.
  const int32_t timeoutMs = std::clamp(params.engineTimeout.Get(), 1, SurfaceOcrParams::kMaxEngineTimeoutMs);
  const auto timeoutText = [&] { return "the EngineTimeout of " + std::to_string(timeoutMs) + " ms passed"; };
  Deadline deadline{Clock::now() + std::chrono::milliseconds(timeoutMs)};
  PreparationBounds bounds(deadline.end, timeoutText());

  const DataType dataType = params.dataType.Get();
  if (dataType == DataType::Intensity && !TvSurfaceMsg_HasIntensity(msg))
    TL_THROW_TEXT(zERROR_NOT_FOUND, kExecuteOrigin, "DataType is Intensity and the surface has no intensities");
  zPoint3d64f scale = TvSurfaceMsg_Scale(msg);

  if (params.regions.ActiveCount() == 0) throw NoReading("no region is set");
  zPoint3d64f corner{}, label{};
  Tl::Object image = ExtractInput(msg, params.regions, dataType, params.lightOnDark.Get(), corner, label, &bounds);
  if (!image) throw NoReading("the region holds no point of the surface");
  bounds.SetImagePixels(uint64_t{zArray2_Rows(image.Get())} * zArray2_Cols(image.Get()));
  bounds.Check(kExecuteOrigin, "the region's image was made");
  const double factor = params.scaleFactor.Get();
  if (!(scale.x == scale.y && factor == 1.0)) {
    image = ResizeArray8(image.Get(), factor, scale, allocator);
    bounds.SetImagePixels(uint64_t{zArray2_Rows(image.Get())} * zArray2_Cols(image.Get()));
    bounds.Check(kExecuteOrigin, "the image was resampled");
  }

  // An image nobody can read (empty, or without any text pixel) never reaches Leptonica or the engine.
  PixPtr grey = Array8uToPix(image.Get());
  if (!grey) throw NoReading("the region's image is empty");
  image.Reset(); // the stages below work on the grey image alone
  PixPtr binary = Threshold(grey.get(), params.thresholdMode.Get(), params.halfWindowSize.Get(),
                            params.thresholdMultiplier.Get(), params.threshold.Get(), &bounds);
  grey.reset();
  bounds.Check(kExecuteOrigin, "the image was binarised");
  ClipBox clip;
  RefineBinary(params.filters, params.filterCount.Get(), params.refineBinary.Get(), binary, &clip, &bounds);
  if (!binary) throw NoReading("no text pixel in the region after binarisation and filters");
  // An image the engine's layout would spend minutes on, to read nothing, is refused before it.
  if (std::string why = NotTextReason(binary.get()); !why.empty()) throw NoReading(why);
  if (Clock::now() >= deadline.end) throw NoReading(timeoutText() + " before the engine started");

  engine->SetImage(binary.get());
  tesseract::ETEXT_DESC monitor;
  monitor.cancel = &Deadline::Cancel;
  monitor.cancel_this = &deadline;
  const int recognised = engine->Recognize(&monitor);
  if (deadline.passed) throw NoReading(timeoutText() + " while the engine read");
  if (recognised != 0) throw NoReading("the engine could not read the image");
  std::unique_ptr<char[], TextDeleter> text(engine->GetUTF8Text());
  if (!text) throw NoReading("the engine read nothing");
  TrimTrailingLineFeeds(text.get());
  // Blanks alone are no reading: sent as a valid text they would pass for one.
  if (std::string_view(text.get()).find_first_not_of(" \n") == std::string_view::npos)
    throw NoReading("the engine found no text in the image");

  PixPtr thresholded(engine->GetThresholdedImage());
  Tl::Object intensities, heights;
  if (thresholded) {
    intensities = Pix1ToArray8u(thresholded.get(), allocator);
    heights = Pix1ToArray16s(thresholded.get(), allocator);
  }
  // The engine's image starts a frame's width before the clipped foreground.
  const zPoint3d64f origin{corner.x + (clip.x - clip.frame) * scale.x, corner.y + (clip.y - clip.frame) * scale.y,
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

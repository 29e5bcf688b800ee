// Rows four times coarser than columns: the engine reads the text only once the image has square pixels.
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <ocrtext/TextSurface.h>
#include <string>
#include <tesseract/baseapi.h>

#include "Binarization.h"
#include "ImageConversions.h"
#include "Normalization.h"
#include "OcrResult.h"
#include "RegionImage.h"
#include "TessSetup.h"

namespace fs = std::filesystem;

namespace {

using namespace Nd::Tools;

// Binarizes with the local threshold and the 1.2 multiplier used elsewhere in the tool tests, then
// refines the result with the default filters. It returns the engine's text without trailing line
// feeds, or an empty string when no binary image or no text came out.
std::string Read(tesseract::TessBaseAPI& engine, zArray2 image) {
  PixPtr grey = Array8uToPix(image);
  PixPtr binary = Threshold(grey.get(), ThresholdMode::Local, 15, 1.2, 128);
  SurfaceOcrParams params;
  RefineBinary(params.filters, 1, false, binary);
  if (!binary) return {};
  engine.SetImage(binary.get());
  // The unique_ptr of char[] releases the engine's text with delete[].
  std::unique_ptr<char[]> text(engine.GetUTF8Text());
  if (!text) return {};
  TrimTrailingLineFeeds(text.get());
  return text.get();
}

TEST(SurfaceOcr_Resampling, AnisotropicTextReadsOnlyWithSquarePixels) {
  // mkdtemp replaces the X's in place with the name of a new unique folder. The model is copied as
  // eng.traineddata under tessdata there, so the engine's setup finds it in a folder of its own.
  char pattern[] = "/tmp/ocr-resample-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const fs::path folder = fs::path(pattern) / "tessdata";
  fs::create_directories(folder);
  fs::copy_file(SURFACE_OCR_ENG_MODEL, folder / "eng.traineddata");
  tesseract::TessBaseAPI engine;
  SetupTessApi(engine, PSM::SingleLine, LanguageMode::Alphanumeric, "", "", "", folder.string());

  OcrText::TextSurfaceSpec spec;
  spec.text = "X7Y8Z9";
  spec.pitchX = 0.03;
  spec.pitchY = 0.12;
  const auto surface = OcrText::RenderTextSurface(spec);
  const Tl::Object msg = OcrText::ToSurfaceMsg(surface, false);
  SurfaceOcrParams params;
  params.regions.fullSurface = true;
  zPoint3d64f corner{}, label{};
  const Tl::Object image = ExtractRegionImage(msg.Get(), params.regions, OcrDataType::Heightmap, true, corner, label, nullptr);
  ASSERT_TRUE(image);

  // A pitch of 0.03 across and 0.12 along makes each row four times coarser. Resampling with
  // factor 1 sets both pitches to the finer 0.03, which gives square pixels.
  EXPECT_NE(Read(engine, image.Get()), "X7Y8Z9");
  zPoint3d64f scale{0.03, 0.12, 0.001};
  const Tl::Object square = ResizeArray8(image.Get(), 1.0, scale, nullptr);
  EXPECT_EQ(Read(engine, square.Get()), "X7Y8Z9");
  fs::remove_all(pattern);
}

} // namespace

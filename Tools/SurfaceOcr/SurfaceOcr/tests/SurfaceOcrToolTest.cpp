#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <utility>
#include <vector>
#include <TlVision/TlVision.h>
#include <host/HostTestSupport.h>
#include <zApi/zArray.h>
#include <zApi/zSystemPath.h>

#include "OcrToolFixtures.h"

namespace {

using OcrTesting::HarnessedOcr;
using OcrText::RenderTextSurface;
using OcrText::TextSurfaceSpec;

OcrText::TextSurface Sample(const char* text = "A1B2") {
  TextSurfaceSpec spec;
  spec.text = text;
  return RenderTextSurface(spec);
}

TEST(SurfaceOcr_Tool, DeclaresItsInterfaceAndFolder) {
  HarnessedOcr ocr;
  const auto& runner = *ocr.runner;
  ASSERT_NE(runner.FindInput("SurfaceInput"), nullptr);
  std::string outputs;
  for (const auto& o : runner.Outputs()) outputs += o.Id() + " ";
  EXPECT_EQ(outputs, "Found Text DiagnosticImage ToolRender ");
  EXPECT_EQ(runner.FindOutput("Found")->Priority(), 2);
  EXPECT_EQ(runner.FindOutput("Text")->Priority(), 1);
  const std::string& folder = ocr.tool->Folder();
  EXPECT_EQ(folder.substr(folder.size() - 13), "/res/tessdata");
  EXPECT_EQ(folder.find("/./"), std::string::npos);
  EXPECT_EQ(folder.find("/../"), std::string::npos);
}

TEST(SurfaceOcr_Tool, FoundFollowsTheValidation) {
  const auto surface = Sample("AB 12");
  const struct {
    const char* validation;
    double found;
  } cases[] = {{"AB 12", 1.0}, {"AB12", 1.0}, {" A B\n1 2 ", 1.0}, {"", 0.0}, {"AB 13", 0.0}, {"ab 12", 0.0}};
  HarnessedOcr ocr(OcrTesting::LocalThreshold());
  ocr.Cover();
  for (const auto& c : cases) {
    ocr.runner->SetParam("Validation", std::string(c.validation));
    const auto reading = ocr.Run(OcrText::ToSurfaceMsg(surface, false));
    EXPECT_EQ(reading.Text(), "AB 12");
    EXPECT_EQ(reading.Found(), c.found) << c.validation;
  }
}

TEST(SurfaceOcr_Tool, DiagnosticImageLiesOnTheText) {
  // The region starts inside the surface, and the text is clipped away from the region's edges: the
  // diagnostic image's ink must land where the surface's ink is.
  const auto surface = Sample("H8");
  HarnessedOcr ocr(OcrTesting::LocalThreshold());
  ocr.Box(surface, 5, 3, static_cast<int>(surface.width) - 5, static_cast<int>(surface.length) - 3);
  const auto reading = ocr.Run(OcrText::ToSurfaceMsg(surface, false));
  ASSERT_EQ(reading.Text(), "H8");
  ASSERT_NE(reading.diagnostic, nullptr);
  const zArray2 heights = TvSurfaceMsg_PointsArray(reading.diagnostic, 0);
  const zArray2 intensities = TvSurfaceMsg_IntensityArray(reading.diagnostic, 0);
  ASSERT_NE(heights, nullptr);
  ASSERT_NE(intensities, nullptr);
  const zPoint3d64f offset = TvSurfaceMsg_Offset(reading.diagnostic);
  const zPoint3d64f scale = TvSurfaceMsg_Scale(reading.diagnostic);
  // The engine's image keeps a frame of half the text's height around the ink.
  size_t firstCol = SIZE_MAX, firstRow = SIZE_MAX;
  for (size_t r = 0; r < zArray2_Rows(heights); ++r)
    for (size_t c = 0; c < zArray2_Cols(heights); ++c)
      if (static_cast<const int16_t*>(zArray2_Row(heights, r))[c] == 1) {
        firstCol = std::min(firstCol, c);
        firstRow = std::min(firstRow, r);
        EXPECT_EQ(static_cast<const uint8_t*>(zArray2_Row(intensities, r))[c], 255);
      }
  EXPECT_EQ(firstCol, firstRow);
  EXPECT_GE(firstRow, surface.textBox[3] / 2);
  EXPECT_LE(firstRow, surface.textBox[3] / 2 + 2);
  const double inkX = surface.offset[0] + surface.textBox[0] * surface.scale[0];
  const double inkY = surface.offset[1] + surface.textBox[1] * surface.scale[1];
  EXPECT_NEAR(offset.x + firstCol * scale.x, inkX, 2 * surface.scale[0]);
  EXPECT_NEAR(offset.y + firstRow * scale.y, inkY, 2 * surface.scale[1]);
}

TEST(SurfaceOcr_Tool, ImagePitchFollowsTheSurfaceAndTheScaleFactor) {
  const struct {
    double pitchX, pitchY, factor, expected;
  } cases[] = {{0.04, 0.04, 1.0, 0.04}, {0.04, 0.04, 2.0, 0.02}, {0.03, 0.06, 1.0, 0.03}, {0.05, 0.04, 0.5, 0.08}};
  for (const auto& c : cases) {
    TextSurfaceSpec spec;
    spec.text = "7B";
    spec.pitchX = c.pitchX;
    spec.pitchY = c.pitchY;
    const auto surface = RenderTextSurface(spec);
    auto params = OcrTesting::LocalThreshold();
    params.emplace_back("ScaleFactor", c.factor);
    HarnessedOcr ocr(params);
    ocr.Cover();
    const auto reading = ocr.Run(OcrText::ToSurfaceMsg(surface, false));
    ASSERT_NE(reading.diagnostic, nullptr);
    const zPoint3d64f scale = TvSurfaceMsg_Scale(reading.diagnostic);
    EXPECT_DOUBLE_EQ(scale.x, c.expected) << c.pitchX << " " << c.pitchY << " " << c.factor;
    EXPECT_DOUBLE_EQ(scale.y, c.expected);
    EXPECT_DOUBLE_EQ(scale.z, surface.scale[2]);
    EXPECT_EQ(reading.Text(), "7B") << c.pitchX << " " << c.pitchY << " " << c.factor;
  }
}

TEST(SurfaceOcr_Tool, NothingToReadSendsNullOutputsAndSaysWhy) {
  auto surface = Sample("Q5");
  const int w = static_cast<int>(surface.width), l = static_cast<int>(surface.length);
  using Params = std::vector<std::pair<std::string, TlPryx::Json>>;
  enum class Shape { Text, NullHeights, Flat, OnePoint };
  const struct {
    const char* name;
    int x, y, width, length;
    Shape shape;
    Params params;
    const char* reason;
  } cases[] = {
      {"region beside the surface", w + 5, 0, 50, 50, Shape::Text, {}, "no point of the surface"},
      {"no region", 0, 0, w, l, Shape::Text, {{"Regions/count", 0}}, "no region is set"},
      {"region without heights", 0, 0, w, l, Shape::NullHeights, {}, "no text pixel"},
      {"flat surface", 0, 0, w, l, Shape::Flat, {}, "no text pixel"},
      {"one point", 0, 0, 1, 1, Shape::OnePoint, {}, "under 2 x 2 pixels"},
      {"intensity asked, none sent", 0, 0, w, l, Shape::Text, {{"DataType", "Intensity"}}, "no intensities"},
      {"local threshold without a multiplier", 0, 0, w, l, Shape::Text, {{"ThresholdMultiplier", 0.0}},
       "multiplier above 0"},
      {"shrunk to nearly nothing", 0, 0, w, l, Shape::Text, {{"ScaleFactor", 0.01}}, "under 2 x 2 pixels"},
      {"a filter that removes every component", 0, 0, w, l, Shape::Text,
       {{"RefineBinary", true}, {"Filter0/FilterType", "Width Range"}, {"Filter0/MinWidth", 5000}}, "no text pixel"},
      {"minimum above maximum", 0, 0, w, l, Shape::Text,
       {{"RefineBinary", true}, {"Filter0/FilterType", "Width Range"}, {"Filter0/MinWidth", 61}}, "no text pixel"},
  };
  for (const auto& c : cases) {
    auto s = surface;
    if (c.shape == Shape::NullHeights) std::fill(s.heights.begin(), s.heights.end(), int16_t{-32768});
    if (c.shape == Shape::Flat) std::fill(s.heights.begin(), s.heights.end(), int16_t{1200});
    if (c.shape == Shape::OnePoint) {
      s.width = s.length = 1;
      s.heights.resize(1);
      s.intensities.resize(1);
    }
    HarnessedOcr ocr(OcrTesting::LocalThreshold());
    ocr.runner->SetParams(c.params);
    ocr.Box(s, c.x, c.y, c.width, c.length);
    const auto reading = ocr.Run(OcrText::ToSurfaceMsg(s, false));
    ASSERT_TRUE(reading.ran) << c.name;
    EXPECT_EQ(reading.sends, 4u) << c.name;
    EXPECT_EQ(reading.Text(), "") << c.name;
    EXPECT_FALSE(TvMeasurementMsg_IsValid(reading.found)) << c.name;
    EXPECT_EQ(TvSurfaceMsg_Width(reading.diagnostic), 0u) << c.name;
    EXPECT_EQ(TpGraphic_LabelCount(reading.render), 0u) << c.name;
    // One line for the input set, for the log's readers rather than the user's screen.
    const auto said = reading.Logged(Tl::Logging::LevelUserInfo);
    ASSERT_EQ(said.size(), 1u) << c.name;
    EXPECT_THAT(said[0], testing::StartsWith("Nothing read: ")) << c.name;
    EXPECT_THAT(said[0], testing::HasSubstr(c.reason)) << c.name;
    EXPECT_TRUE(ocr.UserMessages().empty()) << c.name;
  }
}

TEST(SurfaceOcr_Tool, ReadingsThatSayNothingLogOncePerInputSet) {
  const auto surface = Sample("Q5");
  HarnessedOcr ocr(OcrTesting::LocalThreshold());
  ocr.Cover();
  EXPECT_EQ(ocr.Run(OcrText::ToSurfaceMsg(surface, false)).Text(), "Q5");
  ocr.runner->SetParam("ThresholdMultiplier", 0.0);
  for (int set = 0; set < 3; ++set)
    EXPECT_EQ(ocr.Run(OcrText::ToSurfaceMsg(surface, false)).Logged(Tl::Logging::LevelUserInfo).size(), 1u);
  // A reading logs nothing.
  ocr.runner->SetParam("ThresholdMultiplier", 1.2);
  const auto read = ocr.Run(OcrText::ToSurfaceMsg(surface, false));
  EXPECT_EQ(read.Text(), "Q5");
  EXPECT_TRUE(read.logs.empty());
}

// A mark barely above the scanner's noise: what reaches the engine is speckle, which it reads as no
// text at all (plain marks are read, now that the grey range follows them).
OcrText::TextSurface FaintMark(const char* text, double depth) {
  TextSurfaceSpec spec;
  spec.text = text;
  spec.depth = depth;
  return RenderTextSurface(spec);
}

TEST(SurfaceOcr_Tool, AnEmptyReadingSendsNullOutputsAndSaysSo) {
  // Marks the engine reads as no text at all.
  const struct {
    const char* name;
    OcrText::TextSurface surface;
  } cases[] = {{"a faint dash", FaintMark("-", 0.02)}, {"a fainter underscore", FaintMark("_", 0.015)}};
  for (const auto& c : cases) {
    HarnessedOcr ocr;
    ocr.Cover();
    // A Validation of blanks alone matched an empty reading: nothing was read all the same.
    ocr.runner->SetParam("Validation", std::string(" "));
    for (int set = 0; set < 2; ++set) {
      const auto reading = ocr.Run(OcrText::ToSurfaceMsg(c.surface, false));
      ASSERT_TRUE(reading.ran) << c.name;
      EXPECT_EQ(reading.sends, 4u) << c.name;
      EXPECT_FALSE(TvMeasurementMsg_IsValid(reading.found)) << c.name;
      EXPECT_EQ(TvSurfaceMsg_Width(reading.diagnostic), 0u) << c.name;
      EXPECT_EQ(TpGraphic_LabelCount(reading.render), 0u) << c.name;
      const auto said = reading.Logged(Tl::Logging::LevelUserInfo);
      ASSERT_EQ(said.size(), 1u) << c.name;
      EXPECT_EQ(said[0], "Nothing read: the engine found no text in the image") << c.name;
    }
  }
}

TEST(SurfaceOcr_Tool, EngineTimeoutBoundsAReading) {
  // Many words on several lines: no machine reads them in a millisecond.
  const auto surface = Sample("LOT 42 AB7 CD8\nSN 90 317 XY\nPART 5 KL 33");
  auto params = OcrTesting::LocalThreshold();
  params.emplace_back("MultiLines", true);
  HarnessedOcr ocr(params);
  ocr.Cover();
  ocr.runner->SetParam("EngineTimeout", 1);
  const auto cut = ocr.Run(OcrText::ToSurfaceMsg(surface, false));
  ASSERT_TRUE(cut.ran);
  EXPECT_EQ(cut.sends, 4u);
  EXPECT_FALSE(TvMeasurementMsg_IsValid(cut.found));
  const auto said = cut.Logged(Tl::Logging::LevelUserInfo);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_THAT(said[0], testing::HasSubstr("EngineTimeout of 1 ms passed"));

  // The timeout is no engine setting: the same engine reads once it has the time.
  ocr.runner->SetParam("EngineTimeout", Nd::Tools::SurfaceOcrParams::kMaxEngineTimeoutMs);
  EXPECT_EQ(ocr.Run(OcrText::ToSurfaceMsg(surface, false)).Text(), "LOT 42 AB7 CD8\nSN 90 317 XY\nPART 5 KL 33");
}

TEST(SurfaceOcr_Tool, ForegroundThatCannotBeTextNeverReachesTheEngine) {
  // A grid of raised 2 x 2 dots a point apart: each one a piece of its own, thousands of them (single
  // raised points would be spikes, which the grey conversion leaves out).
  OcrText::TextSurface dots;
  dots.width = dots.length = 240;
  dots.heights.assign(240 * 240, int16_t{0});
  for (uint32_t r = 1; r < 240; ++r)
    for (uint32_t c = 1; c < 240; ++c)
      if (r % 3 != 0 && c % 3 != 0) dots.heights[r * 240 + c] = 300;
  // Two raised blocks farther apart than the engine takes on a side.
  OcrText::TextSurface wide;
  wide.width = 33000;
  wide.length = 2;
  wide.heights.assign(33000 * 2, int16_t{0});
  for (uint32_t c = 0; c < 40; ++c)
    for (uint32_t r = 0; r < 2; ++r) wide.heights[r * 33000 + c] = wide.heights[r * 33000 + 32999 - c] = 300;
  for (auto* s : {&dots, &wide}) {
    s->intensities.assign(s->heights.size(), uint8_t{0});
    s->scale = {0.04, 0.04, 0.001};
  }
  const struct {
    const char* name;
    const OcrText::TextSurface& surface;
    const char* reason;
  } cases[] = {
      {"points", dots, "6400 connected components, more than the 5000"},
      {"far apart", wide, "33020 x 22 pixels, more than the engine's 32767 on a side"},
  };
  for (const auto& c : cases) {
    HarnessedOcr ocr; // Otsu: the raised points and nothing else
    ocr.Cover();
    const auto reading = ocr.Run(OcrText::ToSurfaceMsg(c.surface, false));
    ASSERT_TRUE(reading.ran) << c.name;
    EXPECT_EQ(reading.sends, 4u) << c.name;
    EXPECT_FALSE(TvMeasurementMsg_IsValid(reading.found)) << c.name;
    const auto said = reading.Logged(Tl::Logging::LevelUserInfo);
    ASSERT_EQ(said.size(), 1u) << c.name;
    EXPECT_THAT(said[0], testing::HasSubstr(c.reason)) << c.name;
  }
}

TEST(SurfaceOcr_Tool, PreparationMemoryIsBoundedByTheRegion) {
  // Raised single points, one in four: the component filters would hold each as an image of its own,
  // many times the region's size.
  OcrText::TextSurface dots;
  dots.width = dots.length = 800;
  dots.heights.assign(800 * 800, int16_t{0});
  for (uint32_t r = 0; r < 800; r += 2)
    for (uint32_t c = 0; c < 800; c += 2) dots.heights[r * 800 + c] = 300;
  dots.intensities.assign(dots.heights.size(), uint8_t{0});
  dots.scale = {0.04, 0.04, 0.001};
  HarnessedOcr ocr({{"RefineBinary", true}, {"Filter0/FilterType", "Area Range"}});
  ocr.Cover();
  const auto reading = ocr.Run(OcrText::ToSurfaceMsg(dots, false));
  ASSERT_TRUE(reading.ran);
  EXPECT_EQ(reading.sends, 4u);
  EXPECT_FALSE(TvMeasurementMsg_IsValid(reading.found));
  const auto said = reading.Logged(Tl::Logging::LevelUserInfo);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "Nothing read: filtering the binary image's 160000 connected components would take 51360000 "
                     "bytes, more than the 5120000 bytes the preparation may take for an image of 640000 pixels");
}

TEST(SurfaceOcr_Tool, FailedSetUpIsReportedAndNotRetriedUntilASettingChanges) {
  // The build installs no "digits" model: Numeric cannot start.
  const auto surface = Sample("77");
  auto params = OcrTesting::LocalThreshold();
  params.emplace_back("LanguageMode", "Numeric");
  HarnessedOcr ocr(params);
  ocr.Cover();
  const auto failed = ocr.Run(OcrText::ToSurfaceMsg(surface, false));
  EXPECT_EQ(failed.status, -988);
  EXPECT_EQ(failed.sends, 0u);
  EXPECT_FALSE(ocr.tool->ModelsReady());
  EXPECT_EQ(ocr.UserMessages(), std::vector<std::string>{"Failed loading models."});
  EXPECT_EQ(ocr.runner->UserMessages()[0].level, 0x8000000100000002ULL);
  // Every line says where it came from.
  for (const auto& record : failed.logs) EXPECT_EQ(record.function, "Nd::Tools::SurfaceOcr::Start") << record.text;
  // The user's text stays; the log says which file is missing beside it.
  const auto errors = failed.Logged(Tl::Logging::LevelUserError);
  ASSERT_EQ(errors.size(), 2u);
  EXPECT_EQ(errors[0], "Failed loading models.");
  EXPECT_THAT(errors[1], testing::StartsWith("Failed loading models: no model "));
  EXPECT_THAT(errors[1], testing::EndsWith(ocr.tool->Folder() + "/digits.traineddata"));

  // Another threshold is no engine setting: no new set-up, no new message.
  ocr.runner->Stop();
  ocr.runner->SetParam("ThresholdMode", "Fixed");
  EXPECT_EQ(ocr.Run(OcrText::ToSurfaceMsg(surface, false)).status, -988);
  EXPECT_EQ(ocr.UserMessages().size(), 1u);

  // Switching to English sets the engine up again.
  ocr.runner->Stop();
  ocr.runner->SetParams({{"LanguageMode", "Alphanumeric"}, {"ThresholdMode", "Local"}});
  const auto read = ocr.Run(OcrText::ToSurfaceMsg(surface, false));
  EXPECT_TRUE(ocr.tool->ModelsReady());
  EXPECT_EQ(read.Text(), "77");
  EXPECT_EQ(ocr.UserMessages().size(), 1u);
}

TEST(SurfaceOcr_Tool, RefreshSwitchesWhatIsInUse) {
  HarnessedOcr ocr;
  auto& p = ocr.tool->ProbeParams();
  EXPECT_FALSE(p.filterCount.Used());
  for (const auto& f : p.filters) EXPECT_FALSE(f.Used());
  EXPECT_FALSE(p.halfWindowSize.Used());
  EXPECT_FALSE(p.threshold.Used());
  EXPECT_TRUE(p.pattern.Used());
  EXPECT_FALSE(p.whitelist.Used());

  ocr.runner->SetParams({{"RefineBinary", true}, {"FilterCount", 3}, {"Filter1/FilterType", "Area Range"},
                         {"ThresholdMode", "Local"}, {"LanguageMode", "Numeric"}, {"MultiLines", true}});
  EXPECT_TRUE(p.filterCount.Used());
  EXPECT_TRUE(p.filters[2].Used());
  EXPECT_FALSE(p.filters[3].Used());
  EXPECT_TRUE(p.filters[1].minArea.Used());
  EXPECT_FALSE(p.filters[1].kernelSizeX.Used());
  EXPECT_TRUE(p.halfWindowSize.Used());
  EXPECT_TRUE(p.thresholdMultiplier.Used());
  EXPECT_FALSE(p.pattern.Used());
  EXPECT_EQ(p.pageSegmentationMode.Get(), Nd::Tools::PSM::SingleBlock);
  EXPECT_FALSE(p.pageSegmentationMode.Used());

  p.filters[0].filterType = static_cast<Nd::Tools::FilterType>(7);
  EXPECT_THROW(ocr.tool->Refresh(), Tl::Exception);
}

} // namespace

namespace {

namespace fs = std::filesystem;

std::string FileText(const std::string& path) {
  std::ifstream in(zApi::SystemPath(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SurfaceOcr_Tool, EngineSettingsReachTheEngineAndItsFolder) {
  const auto surface = Sample("AB 12");
  auto params = OcrTesting::LocalThreshold();
  params.emplace_back("LanguageMode", "Blacklist");
  params.emplace_back("Blacklist", "B");
  params.emplace_back("Pattern", "\\A\\A \\d\\d");
  // A trained-data folder of the test's own: the build's is shared by every build tree of the checkout,
  // whose runs may rewrite its files as soon as this run's engine has read them.
  TlPryxTest::TempDir own;
  HarnessedOcr ocr(params);
  const std::string folder = zApi::PathText(own.Path() / "tessdata");
  fs::create_directories(zApi::SystemPath(folder));
  fs::copy_file(zApi::SystemPath(ocr.tool->Folder() + "/eng.traineddata"),
                zApi::SystemPath(folder + "/eng.traineddata"));
  ocr.tool->UseFolder(folder);
  ocr.Cover();
  const auto reading = ocr.Run(OcrText::ToSurfaceMsg(surface, false));
  ASSERT_TRUE(reading.ran);
  EXPECT_EQ(reading.Text().find('B'), std::string::npos) << reading.Text();
  // The patterns file by any name of it: on Windows the engine is given the folder's short name where its
  // narrow paths cannot hold the folder's own.
  const std::string bazaar = FileText(folder + "/configs/bazaar"), key = "user_patterns_file     ";
  ASSERT_EQ(bazaar.rfind(key, 0), 0u) << bazaar;
  ASSERT_EQ(bazaar.back(), '\n') << bazaar;
  std::error_code error;
  EXPECT_TRUE(fs::equivalent(zApi::SystemPath(bazaar.substr(key.size(), bazaar.size() - key.size() - 1)),
                             zApi::SystemPath(folder + "/eng.user-patterns"), error))
      << bazaar << error.message();
  EXPECT_EQ(FileText(folder + "/eng.user-patterns"), "\\A\\A \\d\\d\n");

  // Back to plain English: the configuration is emptied and the B reads again.
  ocr.runner->Stop();
  ocr.runner->SetParams({{"LanguageMode", "Alphanumeric"}, {"Pattern", ""}});
  EXPECT_EQ(ocr.Run(OcrText::ToSurfaceMsg(surface, false)).Text(), "AB 12");
  EXPECT_EQ(FileText(folder + "/configs/bazaar"), "");
}

} // namespace

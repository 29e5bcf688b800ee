// The tool end to end on code surfaces made with real encoders, its refusals and empty results.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <codes/CodeSurfaces.h>
#include "BarcodeToolFixtures.h"
#include "Deadline.h"
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace {

using namespace BarcodeTest;
using CodeImages::CodeLayout;
using CodeImages::SurfaceSpec;
using TlPryx::Json;

struct DecodeCase {
  std::string name;
  std::vector<CodeLayout> codes;
  SurfaceSpec spec;
  std::vector<std::pair<std::string, Json>> params;
  std::string text;
  double outlinePoints; // points of the drawn outline: 5 for 2-D codes, 2 for bars
};

SurfaceSpec Heights(bool engraved, double noise = 0.003) {
  SurfaceSpec s;
  s.cols = s.rows = 300;
  s.engraved = engraved;
  s.noise = noise;
  return s;
}

SurfaceSpec Printed() {
  SurfaceSpec s = Heights(false, 0.0);
  s.intensity = true;
  s.flatHeights = true;
  return s;
}

CodeLayout At(CodeImages::ModuleGrid grid, double module, double angle = 0) {
  CodeLayout l{std::move(grid), 15.0, 15.0, module};
  l.angleDeg = angle;
  return l;
}

std::vector<DecodeCase> Cases() {
  using namespace CodeImages;
  const Json heightmap = 0;
  std::vector<DecodeCase> cases;
  cases.push_back({"DataMatrix engraved", {At(EncodeDataMatrix("LOT-2026-ENGRAVED"), 0.6)}, Heights(true),
                   {{"UseRegion", false}, {"DataType", heightmap}}, "LOT-2026-ENGRAVED", 5});
  cases.push_back({"DataMatrix rotated", {At(EncodeDataMatrix("ROT-25"), 0.7, 25)}, Heights(true),
                   {{"UseRegion", false}, {"DataType", heightmap}, {"CodeType", 3}}, "ROT-25", 5});
  SurfaceSpec aniso = Heights(true);
  aniso.rows = 150;
  aniso.scale = {0.1, 0.2, 0.001};
  cases.push_back({"DataMatrix anisotropic", {At(EncodeDataMatrix("ANISO"), 0.8)}, aniso,
                   {{"UseRegion", false}, {"DataType", heightmap}}, "ANISO", 5});
  SurfaceSpec rough = Heights(true, 0.01);
  rough.tiltX = 0.02;
  rough.tiltY = -0.01;
  rough.dropouts = 0.01;
  rough.holeX = 4;
  rough.holeY = 4;
  rough.holeRadius = 1.5;
  cases.push_back({"DataMatrix tilted, noisy, with dropouts and a hole", {At(EncodeDataMatrix("TILT-77"), 0.7)}, rough,
                   {{"UseRegion", false}, {"DataType", heightmap}, {"ThresholdMode", 3}}, "TILT-77", 5});
  cases.push_back({"QR raised", {At(EncodeQR("https://example.test/q?id=5"), 0.5)}, Heights(false),
                   {{"UseRegion", false}, {"DataType", heightmap}, {"ReversePolarity", true}},
                   "https://example.test/q?id=5", 5});
  CodeLayout c128 = At(EncodeLinear(LinearCode::Code128, "PART-00981"), 0.15);
  c128.barHeight = 6;
  cases.push_back({"Code 128 in intensity", {c128}, Printed(), {{"UseRegion", false}, {"CodeType", 17}}, "PART-00981", 2});
  CodeLayout ean = At(EncodeLinear(LinearCode::Ean13, "400638133393"), 0.2);
  ean.barHeight = 8;
  cases.push_back({"EAN-13 in intensity", {ean}, Printed(), {{"UseRegion", false}}, "4006381333931", 2});
  CodeLayout mirrored = At(EncodeDataMatrix("MIRROR-1"), 0.6);
  mirrored.mirrored = true;
  cases.push_back({"DataMatrix mirrored", {mirrored}, Heights(true),
                   {{"UseRegion", false}, {"DataType", heightmap}, {"Mirrored", true}}, "MIRROR-1", 5});
  cases.push_back({"DataMatrix subsampled", {At(EncodeDataMatrix("SUB-2"), 1.0)}, Heights(true),
                   {{"UseRegion", false}, {"DataType", heightmap}, {"Subsampling", 2.0}}, "SUB-2", 5});
  CodeLayout dotDm = At(EncodeDataMatrix("DOT-DM-9", 4), 0.8, 20);
  dotDm.dots = true;
  cases.push_back({"DataMatrix dot-peened", {dotDm}, Heights(true),
                   {{"UseRegion", false}, {"DataType", heightmap}, {"CodeType", 4}}, "DOT-DM-9", 5});
  CodeLayout dotQr = At(EncodeQR("DOT-QR-3"), 1.2);
  dotQr.dots = true;
  dotQr.dotDiameter = 0.6;
  cases.push_back({"QR dot-peened", {dotQr}, Heights(true),
                   {{"UseRegion", false}, {"DataType", heightmap}, {"CodeType", 5}}, "DOT-QR-3", 5});
  // The region parameter: a 20 x 20 mm box round the code.
  cases.push_back({"DataMatrix in a region", {At(EncodeDataMatrix("IN-REGION"), 0.6)}, Heights(true),
                   {{"DataType", heightmap},
                    {"Regions/x", 15.0},
                    {"Regions/y", 15.0},
                    {"Regions/width", 20.0},
                    {"Regions/length", 20.0}},
                   "IN-REGION", 5});
  return cases;
}

TEST(SurfaceBarcode_Tool, DecodesCodeSurfacesEndToEnd) {
  for (const DecodeCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    HarnessedBarcode t;
    t.runner->SetParam("TimeOut", 0); // the reads must not depend on how busy the machine is
    t.runner->SetParams(c.params);
    t.runner->SetParam("ValidationString", c.text);
    const Tl::Object surface = CodeImages::MakeCodeSurface(c.codes, c.spec);
    t.Run(surface);
    EXPECT_EQ(t.LastValue("Found"), 1.0);
    EXPECT_EQ(t.LastText("Code"), c.text);
    EXPECT_EQ(t.LastValue("Valid"), 1.0);
    // Within 2 pixels of the image that was searched.
    double pitch = std::max(c.spec.scale.x, c.spec.scale.y);
    for (const auto& [key, value] : c.params)
      if (key == "Subsampling") pitch *= value.get<double>();
    EXPECT_NEAR(t.LastValue("X"), c.codes[0].centreX, 2 * pitch);
    EXPECT_NEAR(t.LastValue("Y"), c.codes[0].centreY, 2 * pitch);
    // Z: the surface at the code (base height, minus the engraving where a module lies).
    const double z = t.LastValue("Z");
    const double tilt = c.spec.tiltX * t.LastValue("X") + c.spec.tiltY * t.LastValue("Y");
    EXPECT_GT(z, c.spec.baseHeight + tilt - c.spec.depth - 0.05);
    EXPECT_LT(z, c.spec.baseHeight + tilt + c.spec.depth + 0.05);
    // The renderings: the outline in "FoundRender" and "ValidRender", one dimension line each on X, Y, Z.
    TpGraphic found = t.Last("FoundRender");
    ASSERT_EQ(TpGraphic_PolylineCount(found), 1u);
    TpGraphicPolyline line{};
    TpGraphic_PolylineAt(found, 0, &line);
    EXPECT_EQ(static_cast<double>(line.count), c.outlinePoints);
    EXPECT_EQ(line.colour, 0xFFFF0000u);
    EXPECT_FLOAT_EQ(static_cast<float>(line.points[0].z), static_cast<float>(z)) << "the outline carries the code's height";
    ASSERT_EQ(TpGraphic_LabelCount(found), 1u);
    EXPECT_EQ(TpGraphicLabel_Text(TpGraphic_LabelAt(found, 0)), c.text);
    TpGraphic valid = t.Last("ValidRender");
    EXPECT_EQ(TpGraphic_PolylineCount(valid), c.outlinePoints >= 5 ? 1u : 0u);
    EXPECT_EQ(TpGraphic_PointSetCount(valid), c.outlinePoints >= 5 ? 0u : 1u);
    for (const char* axis : {"XRender", "YRender", "ZRender"}) EXPECT_EQ(TpGraphic_PolylineCount(t.Last(axis)), 1u);
    for (const char* image : {"DiagnosticSurface", "DecodeImage", "DotpeenImage"})
      EXPECT_GT(TvSurfaceMsg_Width(t.Last(image)), 0u) << image;
    EXPECT_EQ(t.tool->ToolParams().Mode.Get(), 0);
  }
}

TEST(SurfaceBarcode_Tool, NothingToReport) {
  using namespace CodeImages;
  struct Case {
    std::string name;
    std::vector<CodeLayout> codes;
    SurfaceSpec spec;
    std::vector<std::pair<std::string, Json>> params;
    bool searched;
  };
  CodeLayout shortBars = At(EncodeLinear(LinearCode::Code128, "AB1"), 0.2);
  shortBars.barHeight = 6;
  const Case cases[] = {
      {"region beside the surface", {At(EncodeDataMatrix("X1"), 0.6)}, Heights(true),
       {{"DataType", 0}, {"Regions/x", 100.0}, {"Regions/y", 100.0}}, false},
      {"noise only", {}, Heights(true, 0.05), {{"UseRegion", false}, {"DataType", 0}, {"CodeType", "QR Code"}, {"TimeOut", 0}},
       true},
      {"Code 128 shorter than 4", {shortBars}, Printed(), {{"UseRegion", false}, {"CodeType", 17}}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HarnessedBarcode t;
    t.runner->SetParams(c.params);
    t.Run(CodeImages::MakeCodeSurface(c.codes, c.spec));
    EXPECT_EQ(t.LastValue("Found"), z64F_NULL);
    EXPECT_EQ(t.LastText("Code"), "");
    for (const char* name : {"X", "Y", "Z", "Valid"}) EXPECT_EQ(t.LastValue(name), z64F_NULL) << name;
    for (const char* render : {"FoundRender", "ValidRender", "XRender"}) {
      EXPECT_EQ(TpGraphic_PolylineCount(t.Last(render)), 0u) << render;
      EXPECT_EQ(TpGraphic_LabelCount(t.Last(render)), 0u) << render;
    }
    EXPECT_EQ(TvSurfaceMsg_Width(t.Last("DecodeImage")) > 0, c.searched);
  }
}

// One tool keeps its working images from one input set to the next: nothing of an earlier surface (its
// code, its holes, its size) may show in a later result.
TEST(SurfaceBarcode_Tool, EachInputSetGetsItsOwnResult) {
  using namespace CodeImages;
  SurfaceSpec holed = Heights(true);
  holed.dropouts = 0.01;
  holed.holeX = 4;
  holed.holeY = 4;
  holed.holeRadius = 1.5;
  SurfaceSpec small = Heights(true);
  small.cols = 200;
  small.rows = 150;
  struct Step {
    std::string name;
    std::vector<CodeLayout> codes;
    SurfaceSpec spec;
    std::string text; // empty: nothing to find
  };
  const Step steps[] = {
      {"code with dropouts and a hole", {At(EncodeDataMatrix("FIRST-77"), 0.6)}, holed, "FIRST-77"},
      {"noise only", {}, Heights(true, 0.05), ""},
      {"smaller surface", {CodeLayout{EncodeDataMatrix("SECOND"), 8.0, 7.0, 0.5}}, small, "SECOND"},
      {"first size again, code elsewhere", {CodeLayout{EncodeDataMatrix("THIRD"), 20.0, 12.0, 0.6}}, Heights(true),
       "THIRD"},
  };
  HarnessedBarcode t;
  t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"TimeOut", 0}});
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    t.Run(CodeImages::MakeCodeSurface(step.codes, step.spec));
    EXPECT_EQ(t.LastText("Code"), step.text);
    for (const char* image : {"DiagnosticSurface", "DecodeImage", "DotpeenImage"}) {
      EXPECT_EQ(TvSurfaceMsg_Width(t.Last(image)), static_cast<zSize>(step.spec.cols)) << image;
      EXPECT_EQ(TvSurfaceMsg_Length(t.Last(image)), static_cast<zSize>(step.spec.rows)) << image;
    }
    EXPECT_EQ(t.tool->Kept()->GetSize(), cv::Size(step.spec.cols, step.spec.rows));
    if (step.text.empty()) {
      EXPECT_EQ(t.LastValue("Found"), z64F_NULL);
      continue;
    }
    EXPECT_EQ(t.LastValue("Found"), 1.0);
    EXPECT_NEAR(t.LastValue("X"), step.codes[0].centreX, 2 * step.spec.scale.x);
    EXPECT_NEAR(t.LastValue("Y"), step.codes[0].centreY, 2 * step.spec.scale.y);
  }
}

TEST(SurfaceBarcode_Tool, ADisabledDiagnosticImageStopsOnlyItself) {
  HarnessedBarcode t;
  t.tool->EnableOutput("DecodeImage", false);
  t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"TimeOut", 0}});
  t.Run(CodeImages::MakeCodeSurface(At(CodeImages::EncodeDataMatrix("ONLY-ONE"), 0.6), Heights(true)));
  EXPECT_EQ(t.LastText("Code"), "ONLY-ONE");
  EXPECT_EQ(t.Count("DecodeImage"), 0u);
  for (const char* image : {"DiagnosticSurface", "DotpeenImage"}) EXPECT_GT(TvSurfaceMsg_Width(t.Last(image)), 0u) << image;
}

TEST(SurfaceBarcode_Tool, IntensityMissingThrowsAndSendsNothing) {
  HarnessedBarcode t;
  t.runner->SetParam("UseRegion", false);
  const Tl::Object heightsOnly = CodeImages::MakeCodeSurface(std::vector<CodeLayout>{}, Heights(true));
  try {
    t.Run(heightsOnly);
    ADD_FAILURE() << "a surface without intensities ran";
  } catch (const TlPryx::ToolError& e) {
    EXPECT_EQ(e.Status(), -999);
    EXPECT_NE(std::string(e.what()).find("DataType is Intensity and the surface has no intensities"), std::string::npos)
        << e.what();
  }
  EXPECT_TRUE(t.runner->Recorded().empty());
  t.runner->SetParam("DataType", 0);
  EXPECT_EQ(t.RunStatus(heightsOnly), 1) << "heights work on the same surface";
}

TEST(SurfaceBarcode_Tool, TwoCodesGiveOneResult) {
  using namespace CodeImages;
  CodeLayout a{EncodeDataMatrix("FIRST-A"), 8.0, 15.0, 0.5};
  CodeLayout b{EncodeDataMatrix("SECOND-B"), 22.0, 15.0, 0.5};
  HarnessedBarcode t;
  t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"TimeOut", 0}});
  t.Run(MakeCodeSurface({a, b}, Heights(true)));
  EXPECT_EQ(t.LastValue("Found"), 1.0) << "never more than one";
  const std::string text = t.LastText("Code");
  EXPECT_TRUE(text == "FIRST-A" || text == "SECOND-B") << text;
  EXPECT_EQ(t.LastValue("Valid"), 0.0) << "an empty validation text differs from any code";
}

TEST(SurfaceBarcode_Tool, RegionDrawnUnlessEveryConnectedAnchorIsSilent) {
  HarnessedBarcode t;
  const Tl::Object surface = CodeImages::MakeCodeSurface(std::vector<CodeLayout>{}, Printed());
  t.runner->SetParam("TimeOut", 10);
  t.Run(surface);
  EXPECT_EQ(TpGraphic_PolylineCount(t.Last("ToolRender")), 1u) << "no anchor connected: the region is drawn";
  Tl::Object silent;
  ASSERT_EQ(TvMeasurementMsg_Construct(silent.Out(), z64F_NULL, 0, nullptr), zOK);
  t.Run(surface, {{"AnchorX", {silent}}});
  EXPECT_EQ(TpGraphic_PolylineCount(t.Last("ToolRender")), 0u);
}

TEST(SurfaceBarcode_Tool, UnusablePlacementsAreRefusedBeforeAnything) {
  struct Case {
    std::string name;
    zPoint3d64f offset, scale;
    std::string reason;
  };
  const Case cases[] = {
      {"zero pitch", {0, 0, 0}, {0, 0.1, 0.001}, "X scale is zero"},
      {"pitch not a number", {0, 0, 0}, {0.1, NAN, 0.001}, "Y scale is not finite"},
      {"infinite pitch", {0, 0, 0}, {INFINITY, 0.1, 0.001}, "X scale is not finite"},
      {"X offset not a number", {NAN, 0, 0}, {0.1, 0.1, 0.001}, "X offset is not finite"},
      {"Z scale not a number", {0, 0, 0}, {0.1, 0.1, NAN}, "Z scale is not finite"},
      {"Z offset infinite", {0, 0, -INFINITY}, {0.1, 0.1, 0.001}, "Z offset is not finite"},
      {"pitch beyond single precision", {0, 0, 0}, {1e300, 1e300, 0.001}, "X positions are not finite"},
      {"heights beyond single precision", {0, 0, 0}, {0.1, 0.1, 1e35}, "Z positions are not finite"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HarnessedBarcode t;
    t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"TimeOut", 0}});
    const Tl::Object surface =
        CodeImages::MakeCodeSurface(At(CodeImages::EncodeQR("PLACED"), 0.5), Heights(true));
    TvSurfaceMsg_SetOffset(surface.Get(), c.offset);
    TvSurfaceMsg_SetScale(surface.Get(), c.scale);
    try {
      t.Run(surface);
      ADD_FAILURE() << "not refused";
    } catch (const TlPryx::ToolError& e) {
      EXPECT_EQ(e.Status(), zERROR_PARAMETER);
      EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
    }
    EXPECT_TRUE(t.runner->Recorded().empty());
  }
}

TEST(SurfaceBarcode_Tool, NegativeTimeOutIsRefusedAndZeroHasNoLimit) {
  const Tl::Object surface = CodeImages::MakeCodeSurface(At(CodeImages::EncodeDataMatrix("NO-LIMIT"), 0.6), Heights(true));
  HarnessedBarcode t;
  t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"TimeOut", -1}});
  EXPECT_EQ(t.RunStatus(surface), zERROR_RANGE);
  EXPECT_TRUE(t.runner->Recorded().empty());
  t.runner->SetParam("TimeOut", 0);
  t.Run(surface);
  EXPECT_EQ(t.LastText("Code"), "NO-LIMIT");
}

// A code engraved into a plate, flat and tilted by half a degree (the tilt rises 0.26 mm across the
// plate, more than the code is deep); `spikes` adds two sensor spikes.
Tl::Object PlateWithCode(const CodeLayout& code, double tiltDeg, bool spikes = false) {
  SurfaceSpec s = Heights(true, 0.004);
  s.scale = {0.1, 0.1, 0.0005};
  s.depth = 0.1;
  s.dropouts = 0.02;
  s.blur = 0.6;
  s.tiltX = std::tan(tiltDeg * M_PI / 180) * 0.8;
  s.tiltY = std::tan(tiltDeg * M_PI / 180) * 0.6;
  Tl::Object surface = CodeImages::MakeCodeSurface(code, s);
  if (spikes) {
    zArray2 h = TvSurfaceMsg_PointsArray(surface.Get(), 0);
    *static_cast<z16s*>(zArray2_Item(h, 60, 70)) = 32000;
    *static_cast<z16s*>(zArray2_Item(h, 200, 150)) = -30000;
  }
  return surface;
}

TEST(SurfaceBarcode_Tool, TiltedPlatesReadAsFlatOnesUnderEveryThresholdMode) {
  const CodeLayout qr = At(CodeImages::EncodeQR("TILT-0.5-DEG"), 0.55, 20);
  const Tl::Object flat = PlateWithCode(qr, 0), tilted = PlateWithCode(qr, 0.5);
  struct Case {
    const char* mode;
    bool reads; // the flat plate reads
  };
  // Adaptive takes its offset from the contrast at the image's centre, here the code's own: inside
  // the finder patterns the local mean less that offset falls below black and specks of them turn
  // white, on the flat plate too; the second look through a median closes them.
  const Case cases[] = {{"None", true}, {"Fixed", true}, {"Otsu", true}, {"Adaptive", true}, {"Local", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    HarnessedBarcode t;
    t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"CodeType", "QR Code"}, {"ThresholdMode", c.mode},
                         {"ThresholdMultiplier", 0.2}, {"TimeOut", 0}});
    t.Run(flat);
    const std::string fromFlat = t.LastText("Code");
    EXPECT_EQ(fromFlat, c.reads ? "TILT-0.5-DEG" : "");
    t.Run(tilted);
    EXPECT_EQ(t.LastText("Code"), fromFlat);
  }
}

TEST(SurfaceBarcode_Tool, TwoSpikePointsChangeNoResult) {
  struct Case {
    std::string name;
    CodeLayout code;
    std::vector<std::pair<std::string, Json>> params;
    std::string text;
  };
  const Case cases[] = {
      {"QR", At(CodeImages::EncodeQR("SPIKED-QR"), 0.5, 10), {{"CodeType", "QR Code"}}, "SPIKED-QR"},
      {"DataMatrix", At(CodeImages::EncodeDataMatrix("SPIKED-DM"), 0.7, 35), {{"CodeType", "Datamatrix"}, {"TimeOut", 0}},
       "SPIKED-DM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HarnessedBarcode t;
    t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"TimeOut", 0}});
    t.runner->SetParams(c.params);
    t.Run(PlateWithCode(c.code, 0.5));
    ASSERT_EQ(t.LastText("Code"), c.text);
    const double x = t.LastValue("X"), y = t.LastValue("Y");
    t.Run(PlateWithCode(c.code, 0.5, true));
    EXPECT_EQ(t.LastText("Code"), c.text);
    EXPECT_NEAR(t.LastValue("X"), x, 0.2);
    EXPECT_NEAR(t.LastValue("Y"), y, 0.2);
  }
}

// A code that fills its plate, with a slot cut deeper beside it: the slot's points are a long tail
// of the heights (not spikes, as their neighbours share them) that a range from the lowest height
// squeezes the code's modules into a few grey levels by. A range from the heights' percentiles leaves
// the tail out and the code its contrast; the other conversion still reads small codes on large
// plates (SmallCodesOnLargePlatesRead).
Tl::Object CodeBesideASlot(const CodeLayout& code, double slotDepth, bool raised) {
  SurfaceSpec s;
  s.cols = s.rows = 400;
  s.scale = {0.05, 0.05, 0.0005};
  s.engraved = !raised;
  s.depth = 0.1;
  s.noise = 0.005;
  s.blur = 0.6;
  s.baseHeight = 5.0;
  Tl::Object surface = CodeImages::MakeCodeSurface(code, s);
  // Two points wide, a third of the plate long, along the plate's edge.
  zArray2 h = TvSurfaceMsg_PointsArray(surface.Get(), 0);
  for (zSize r = 5; r < 5 + 130; ++r)
    for (zSize c = 4; c < 6; ++c) *static_cast<z16s*>(zArray2_Item(h, r, c)) -= static_cast<z16s>(slotDepth / 0.0005);
  return surface;
}

TEST(SurfaceBarcode_Tool, CodesBesideADeeperSlotKeepTheirContrast) {
  const struct {
    const char* name;
    CodeLayout code;
    const char* type;
    bool raised;
    const char* text;
  } cases[] = {
      {"QR, engraved", At(CodeImages::EncodeQR("BESIDE-A-SLOT"), 0.5, 15), "QR Code", false, "BESIDE-A-SLOT"},
      {"QR, raised", At(CodeImages::EncodeQR("BESIDE-A-SLOT"), 0.5, 15), "QR Code", true, "BESIDE-A-SLOT"},
      {"DataMatrix, engraved", At(CodeImages::EncodeDataMatrix("BESIDE-A-SLOT"), 0.7, 15), "Datamatrix", false,
       "BESIDE-A-SLOT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CodeLayout code = c.code;
    code.centreX = code.centreY = 10.5;
    HarnessedBarcode t;
    t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"CodeType", c.type}, {"TimeOut", 0},
                         {"ReversePolarity", c.raised}});
    // Without the slot the code reads; with it too.
    t.Run(CodeBesideASlot(code, 0, c.raised));
    ASSERT_EQ(t.LastText("Code"), c.text);
    t.Run(CodeBesideASlot(code, 12.0, c.raised));
    EXPECT_EQ(t.LastText("Code"), c.text);
    EXPECT_NEAR(t.LastValue("X"), 10.5, 0.5);
  }
}

// Surfaces on which zbar, with every symbology on, read a code that is not there: four digits of
// Interleaved 2 of 5 in a DataMatrix code, and in the noise of a blank plate.
// A QR code of 4-point modules centred at (`at`, `at`) of a plate `side` points wide (0.05 mm pitch,
// noise 5 um), engraved 0.1 mm; `spikeShare` of the points are spikes (+16 and -15 mm in turn).
CodeLayout SmallCode(const std::string& text, double at) {
  CodeLayout qr;
  qr.grid = CodeImages::EncodeQR(text);
  qr.module = 0.2;
  qr.centreX = qr.centreY = at;
  qr.angleDeg = 20;
  return qr;
}

Tl::Object SmallCodePlate(const std::string& text, int side, double spikeShare, double tiltDeg = 0, double at = -1) {
  const CodeLayout qr = SmallCode(text, at < 0 ? side * 0.05 / 2 : at);
  SurfaceSpec s;
  s.cols = s.rows = side;
  s.scale = {0.05, 0.05, 0.0005};
  s.engraved = true;
  s.depth = 0.1;
  s.noise = 0.005;
  s.blur = 0.5;
  s.spikes = static_cast<int>(spikeShare * side * side);
  s.tiltX = std::tan(tiltDeg * M_PI / 180);
  s.baseHeight = 1.0;
  return CodeImages::MakeCodeSurface(qr, s);
}

TEST(SurfaceBarcode_Tool, SmallCodesOnLargePlatesRead) {
  // The dark modules take less than half a percent of the plate's points, or 2 % of the points are
  // spikes: a grey range between percentiles of the heights loses the code to the plate's noise or
  // to the spikes. On a plate over a thousand points wide, off its middle, zbar's QR reader weighs
  // the code against a neighbourhood that is nearly all plate.
  const struct {
    const char* name;
    Tl::Object surface;
    double at; // the code's centre, x and y (mm)
  } cases[] = {
      {"0.35 % of the points", SmallCodePlate("SMALL-ON-LARGE", 1000, 0), 25},
      {"0.35 %, 1 % spikes, 1 degree", SmallCodePlate("SMALL-ON-LARGE", 1000, 0.01, 1.0), 25},
      {"1.4 %, 2 % spikes", SmallCodePlate("SMALL-ON-LARGE", 500, 0.02), 12.5},
      {"0.2 %, off the middle", SmallCodePlate("SMALL-ON-LARGE", 1300, 0, 0, 23), 23},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HarnessedBarcode t;
    // No limit: the read must not depend on how busy the machine is.
    t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"CodeType", "QR Code"}, {"TimeOut", 0}});
    t.Run(c.surface);
    EXPECT_EQ(t.LastText("Code"), "SMALL-ON-LARGE");
    EXPECT_NEAR(t.LastValue("X"), c.at, 0.5);
    EXPECT_NEAR(t.LastValue("Y"), c.at, 0.5);
  }
}

// A Code 128 label as parts carry it: its text printed under the bars, rules above and below, bars
// of 3 to 4 points (0.05 mm pitch) with anti-aliased edges, and height noise near a tenth of the
// bars' depth.
Tl::Object Code128Label(const std::string& text, double modulePoints, double angle, double depth, double noise,
                        double tiltDeg = 0, double dropouts = 0, uint64_t seed = 1) {
  CodeLayout code;
  code.grid = CodeImages::EncodeLinear(CodeImages::LinearCode::Code128, text);
  code.module = 0.05 * modulePoints;
  code.barHeight = 0.25 * code.grid.cols * code.module;
  code.angleDeg = angle;
  CodeImages::LabelSpec label;
  label.caption = text;
  label.captionHeight = 1.2;
  label.gap = 1.5;
  const int side = static_cast<int>(1.4 * code.grid.cols * modulePoints);
  code.centreX = code.centreY = side * 0.05 / 2;
  SurfaceSpec s;
  s.cols = s.rows = side;
  s.scale = {0.05, 0.05, 0.0005};
  s.engraved = depth < 0;
  s.depth = std::fabs(depth);
  s.noise = noise;
  s.blur = 0.8;
  s.tiltX = std::tan(tiltDeg * M_PI / 180);
  s.baseHeight = 1.0 + s.tiltX * side * 0.05;
  s.dropouts = dropouts;
  s.seed = seed;
  return CodeImages::MakeCodeSurface(CodeImages::Label(code, label), s);
}

TEST(SurfaceBarcode_Tool, Code128LabelsReadThroughThePlatesGrain) {
  // The grey image keeps the plate's grain when it is small beside the code's contrast; here it is
  // enough to break zbar's scan lines across the bars, which a 3 x 3 median smooths.
  const struct {
    const char* name;
    Tl::Object surface;
    bool raised;
    std::string text;
  } cases[] = {
      {"engraved 0.10 mm, 8.5 um noise", Code128Label("168901", 3.45, -1, -0.10, 0.0085, 0, 0, 20), false, "168901"},
      {"engraved, turned 3 degrees", Code128Label("168901", 3.45, -3, -0.10, 0.0085, 0, 0, 32), false, "168901"},
      {"tilted 0.5 degree, 2 % nulls", Code128Label("168901", 3.45, 0, -0.10, 0.0085, 0.5, 0.02, 14), false, "168901"},
      {"tilted, 9.5 um noise", Code128Label("K7Q2-55", 3.75, 1, -0.10, 0.0095, 0.5, 0.02, 22), false, "K7Q2-55"},
      {"raised 0.15 mm, 14 um noise", Code128Label("168901", 3.2, -3, 0.15, 0.014, 0, 0, 9), true, "168901"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    HarnessedBarcode t;
    t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"ReversePolarity", c.raised}});
    t.Run(c.surface);
    EXPECT_EQ(t.LastText("Code"), c.text);
  }
}

Tl::Object DataMatrixZbarMisread() {
  std::mt19937 rng(99 + 247);
  std::uniform_real_distribution<double> u(0, 1);
  CodeLayout l;
  l.grid = CodeImages::EncodeDataMatrix("SN" + std::to_string(100000 + 247 * 7919));
  l.centreX = l.centreY = 7.5;
  l.module = 7.5 / l.grid.cols;
  l.angleDeg = 360 * u(rng);
  SurfaceSpec spec;
  spec.cols = spec.rows = 300;
  spec.scale = {0.05, 0.05, 0.0005};
  spec.engraved = true;
  spec.depth = 0.1;
  spec.noise = 0.002 + 0.01 * u(rng);
  spec.blur = u(rng);
  spec.seed = 248;
  return CodeImages::MakeCodeSurface(l, spec);
}

SurfaceSpec BlankPlate(uint32_t seed, int minSide, int sides) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  SurfaceSpec spec;
  spec.cols = spec.rows = minSide + static_cast<int>(rng() % static_cast<uint32_t>(sides));
  spec.scale = {0.05, 0.05, 0.0005};
  spec.noise = 0.001 + 0.05 * u(rng);
  spec.tiltX = (u(rng) - 0.5) * 0.02;
  spec.spikes = static_cast<int>(rng() % 3);
  spec.dropouts = 0.02 * u(rng);
  return spec;
}

TEST(SurfaceBarcode_Tool, EverySymbologyOnInventsNoCode) {
  const Tl::Object code = DataMatrixZbarMisread();
  SurfaceSpec plate = BlankPlate(4242 + 283, 300, 900);
  plate.seed = 284;
  const Tl::Object blank = CodeImages::MakeCodeSurface(std::vector<CodeLayout>{}, plate);
  HarnessedBarcode t;
  t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"CodeType", "1D Barcode (All)"}});
  for (const Tl::Object* surface : {&code, &blank}) {
    t.Run(*surface);
    EXPECT_EQ(t.LastText("Code"), "");
    EXPECT_EQ(t.LastValue("Found"), z64F_NULL);
  }
  // "Any" then reads the DataMatrix code itself.
  t.runner->SetParams({{"CodeType", "Any"}, {"TimeOut", 0}});
  t.Run(code);
  EXPECT_EQ(t.LastText("Code"), "SN" + std::to_string(100000 + 247 * 7919));
}

TEST(SurfaceBarcode_Tool, AnyReadsNothingOnAHundredBlankPlates) {
  HarnessedBarcode t;
  t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"CodeType", "Any"}});
  for (uint32_t i = 0; i < 100; ++i) {
    SurfaceSpec plate = BlankPlate(9000 + i, 200, 600);
    plate.seed = i + 1;
    plate.tiltY = (i % 5) * 0.002;
    if (i % 7 == 0) {
      plate.holeX = plate.holeY = 5;
      plate.holeRadius = 2;
    }
    t.Run(CodeImages::MakeCodeSurface(std::vector<CodeLayout>{}, plate));
    EXPECT_EQ(t.LastText("Code"), "") << "plate " << i;
  }
}

// A searcher that reads a code but leaves an outline without points (zbar may give no location).
class NoLocationSearch : public Nd::Tools::CodeSearch {
public:
  int Search1d(Nd::Vision::MatTemplatedz8u&, int32_t, std::string& text, zArrayList locations, int32_t& type) override {
    Tl::Object empty;
    zArrayList_Construct(empty.Out(), zPoint3d32f_Type(), 0, nullptr);
    zObject handle = empty.Release();
    zArrayList_Add(locations, &handle);
    text = "NO-PLACE";
    type = 128;
    return 1;
  }
};

TEST(SurfaceBarcode_Tool, AnOutlineWithoutPointsHasNoPosition) {
  HarnessedBarcode t;
  t.tool->SetSearcher(std::make_unique<NoLocationSearch>());
  t.runner->SetParams({{"UseRegion", false}, {"ValidationString", "NO-PLACE"}});
  t.Run(CodeImages::MakeCodeSurface(std::vector<CodeLayout>{}, Printed()));
  EXPECT_EQ(t.LastValue("Found"), 1.0);
  EXPECT_EQ(t.LastText("Code"), "NO-PLACE");
  EXPECT_EQ(t.LastValue("Valid"), 1.0);
  for (const char* name : {"X", "Y", "Z"}) EXPECT_EQ(t.LastValue(name), z64F_NULL) << name;
  for (const char* render : {"FoundRender", "ValidRender", "XRender"}) {
    EXPECT_EQ(TpGraphic_PolylineCount(t.Last(render)), 0u) << render;
    EXPECT_EQ(TpGraphic_LabelCount(t.Last(render)), 0u) << render;
  }
}

// A searcher whose time runs out in its first search.
class OutOfTimeSearch : public Nd::Tools::CodeSearch {
public:
  int Search1d(Nd::Vision::MatTemplatedz8u&, int32_t, std::string&, zArrayList, int32_t&) override {
    throw Nd::Tools::Barcode::TimeUp("the TimeOut of 200 ms passed while the 1-D codes were searched");
  }
};

// The lines the tool's Execute logged.
std::vector<std::string> ExecuteLog(const HarnessedBarcode& t) {
  std::vector<std::string> lines;
  for (const auto& record : t.runner->Logs())
    if (record.function == "Nd::Tools::SurfaceBarcode::Execute") lines.push_back(record.text);
  return lines;
}

// Time running out is no failure of the input set: nothing is read, and the log says in which stage.
TEST(SurfaceBarcode_Tool, TimeRunningOutReadsNothingAndSaysWhere) {
  HarnessedBarcode t;
  t.tool->SetSearcher(std::make_unique<OutOfTimeSearch>());
  t.runner->SetParams({{"UseRegion", false}, {"CodeType", "Any"}});
  t.Run(CodeImages::MakeCodeSurface(std::vector<CodeLayout>{}, Printed()));
  EXPECT_EQ(t.LastValue("Found"), z64F_NULL);
  EXPECT_EQ(t.LastText("Code"), "");
  EXPECT_EQ(ExecuteLog(t),
            std::vector<std::string>{"No code read: the TimeOut of 200 ms passed while the 1-D codes were searched"});
}

// A searcher that reads nothing and notes each search with the time its deadline leaves (-1: none).
class NotingSearch : public Nd::Tools::CodeSearch {
public:
  std::vector<std::pair<std::string, int32_t>> calls;
  int Search1d(Nd::Vision::MatTemplatedz8u&, int32_t, std::string&, zArrayList, int32_t&) override {
    return Note("1d");
  }
  int Search1dSmoothed(Nd::Vision::MatTemplatedz8u&, int32_t, std::string&, zArrayList, int32_t&) override {
    return Note("1dSmoothed");
  }
  int Search2d(Nd::Vision::MatTemplatedz8u&, int32_t, std::string&, zArrayList) override { return Note("2d"); }
  int Search2dDot(Nd::Vision::MatTemplatedz8u&, Nd::Vision::MatTemplatedz8u&, std::string&, zArrayList) override {
    return Note("2dDot");
  }
  int SearchQRDot(Nd::Vision::MatTemplatedz8u&, std::string&, zArrayList) override { return Note("qrDot"); }
  int SearchQRTiles(Nd::Vision::MatTemplatedz8u&, std::string&, zArrayList, int32_t&) override {
    return Note("qrTiles");
  }

private:
  int Note(const char* search) {
    calls.emplace_back(search, deadline_ ? deadline_->LeftMs() : -1);
    return 0;
  }
};

// The tool with a NotingSearch.
struct NotedBarcode : HarnessedBarcode {
  NotedBarcode() {
    auto noting = std::make_unique<NotingSearch>();
    searches = noting.get();
    tool->SetSearcher(std::move(noting));
  }
  // The searches made, in order.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, left] : searches->calls) names.push_back(name);
    return names;
  }
  NotingSearch* searches = nullptr;
};

// Where the first look reads nothing the second searches again, but for the QR tiles, which look once
// (and the scans, which Percentiles after Extremes on a blank plate leaves out); the DataMatrix search
// has half the TimeOut in the first look and what is left in the second, the tiles all of it: an unread
// surface costs one TimeOut.
TEST(SurfaceBarcode_Tool, TheSecondLookSearchesAgainButTheTilesWithinOneTimeOut) {
  NotedBarcode t;
  const NotingSearch& searches = *t.searches;
  // A TimeOut long beside any pause of the machine, so that its halves tell apart.
  constexpr int32_t kTimeOut = 100000;
  t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"CodeType", "Any"}, {"TimeOut", kTimeOut}});
  t.Run(CodeImages::MakeCodeSurface(std::vector<CodeLayout>{}, BlankPlate(77, 200, 300)));
  EXPECT_EQ(t.Names(), (std::vector<std::string>{"1d", "2d", "2dDot", "qrDot", "1dSmoothed", "qrTiles", "2d", "2dDot",
                                             "qrDot"}));
  ASSERT_EQ(searches.calls.size(), 9u);
  EXPECT_LE(searches.calls[1].second, kTimeOut / 2) << "the first look's DataMatrix search: half";
  EXPECT_GT(searches.calls[5].second, kTimeOut / 2) << "the tiles: all of theirs";
  EXPECT_GT(searches.calls[6].second, kTimeOut / 2) << "the second look's DataMatrix search: what is left";
  for (size_t i : {0u, 2u, 3u, 4u}) EXPECT_EQ(searches.calls[i].second, -1) << searches.calls[i].first;
}

// zbar reads dark bars and modules on light ground. Where the marks stand above the part without
// ReversePolarity (or below it with), the scans see them light on dark, and neither a median, a tile nor
// a second contrast mends that: the first look scans once, the second runs only the other searches, and
// the log says why nothing was read.
TEST(SurfaceBarcode_Tool, MarksTheScansSeeLightOnDarkAreScannedOnce) {
  const std::vector<std::string> everyQR = {"1d", "1dSmoothed", "qrTiles", "1d", "1dSmoothed"};
  const std::vector<std::string> everyAny = {"1d", "2d", "2dDot", "qrDot", "1dSmoothed", "qrTiles",
                                             "1d", "2d", "2dDot", "qrDot", "1dSmoothed"};
  const std::string raisedHint = "No code read: the marks stand above the part (light on dark): the 1-D and QR "
                                 "searches read them only with ReversePolarity";
  const std::string engravedHint = "No code read: the marks stand below the part, which ReversePolarity shows "
                                   "light on dark: the 1-D and QR searches read them only without it";
  struct Case {
    const char* name;
    bool engraved, reverse;
    const char* codeType;
    std::vector<std::string> searches;
    std::string log; // empty: none
  };
  const Case cases[] = {
      {"raised QR", false, false, "QR Code", {"1d"}, raisedHint},
      {"raised, Any", false, false, "Any", {"1d", "2d", "2dDot", "qrDot", "2d", "2dDot", "qrDot"}, raisedHint},
      {"raised, 1-D", false, false, "1D Barcode (All)", {"1d"}, raisedHint},
      {"engraved with ReversePolarity", true, true, "QR Code", {"1d"}, engravedHint},
      {"raised with ReversePolarity", false, true, "QR Code", everyQR, ""},
      {"engraved", true, false, "QR Code", everyQR, ""},
      {"engraved, Any", true, false, "Any", everyAny, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NotedBarcode t;
    t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"CodeType", c.codeType}, {"TimeOut", 0},
                         {"ReversePolarity", c.reverse}});
    t.Run(CodeImages::MakeCodeSurface(At(CodeImages::EncodeQR("LIGHT-ON-DARK"), 0.5), Heights(c.engraved)));
    EXPECT_EQ(t.Names(), c.searches);
    EXPECT_EQ(ExecuteLog(t), c.log.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.log});
  }
}

// After Extremes, Percentiles looks again with the scans only where a long tail beside the marks took
// their contrast in Extremes. A small code on a large plate: Extremes looks first; beside a slot 60 times
// deeper than the code, its modules lie within two grey levels there, and Percentiles' look reads it.
// On the plain plate the second look runs the other searches only.
TEST(SurfaceBarcode_Tool, PercentilesScansAgainOnlyWhereATailTookTheContrast) {
  const auto plate = [](double slotDepth) {
    SurfaceSpec s;
    s.cols = s.rows = 500;
    s.scale = {0.05, 0.05, 0.0005};
    s.engraved = true;
    s.depth = 0.1;
    s.noise = 0.003;
    s.baseHeight = 5.0;
    CodeLayout code = At(CodeImages::EncodeQR("BESIDE-THE-TAIL"), 0.2);
    code.centreX = code.centreY = 12.5;
    Tl::Object surface = CodeImages::MakeCodeSurface(code, s);
    // Two points wide and most of the plate long (a third of a percent of the points, which Percentiles
    // leaves out): a long tail of the heights, no spikes.
    zArray2 h = TvSurfaceMsg_PointsArray(surface.Get(), 0);
    for (zSize r = 50; r < 450; ++r)
      for (zSize c = 10; c < 12; ++c)
        *static_cast<z16s*>(zArray2_Item(h, r, c)) -= static_cast<z16s>(slotDepth / 0.0005);
    return surface;
  };
  struct Case {
    const char* name;
    double slotDepth;
    std::vector<std::string> searches;
  };
  const Case cases[] = {
      {"plain plate", 0, {"1d", "2d", "2dDot", "qrDot", "1dSmoothed", "qrTiles", "2d", "2dDot", "qrDot"}},
      {"beside a slot", 6.0,
       {"1d", "2d", "2dDot", "qrDot", "1dSmoothed", "qrTiles", "1d", "2d", "2dDot", "qrDot", "1dSmoothed"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NotedBarcode t;
    t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"CodeType", "Any"}, {"TimeOut", 0}});
    t.Run(plate(c.slotDepth));
    EXPECT_EQ(t.Names(), c.searches);
  }
  // And the real searches read it beside the slot, as on the plain plate.
  for (const double slotDepth : {0.0, 6.0}) {
    SCOPED_TRACE(slotDepth);
    HarnessedBarcode t;
    t.runner->SetParams({{"UseRegion", false}, {"DataType", 0}, {"CodeType", "QR Code"}, {"TimeOut", 0}});
    t.Run(plate(slotDepth));
    EXPECT_EQ(t.LastText("Code"), "BESIDE-THE-TAIL");
  }
}

} // namespace

// Parameters, their used properties and learning through the tool.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <codes/CodeSurfaces.h>
#include "BarcodeToolFixtures.h"

namespace {

using namespace BarcodeTest;
using TlPryx::Json;

// Checks the defaults, then which parameters count as used: Threshold only under ThresholdMode 1,
// ThresholdMultiplier only under 4, ThresholdMode under every mode, Regions only while UseRegion
// is on, and ValidationString once UseValidation is set.
TEST(SurfaceBarcode_Params, DefaultsAndUsedProperties) {
  HarnessedBarcode t;
  auto& p = t.tool->ToolParams();
  EXPECT_TRUE(p.UseRegion.Get());
  EXPECT_EQ(p.Regions.width.Get(), 5.0);
  EXPECT_EQ(p.Regions.x.Get(), 0.0);
  EXPECT_EQ(p.DataType.Get(), 1);
  EXPECT_EQ(p.CodeType.Get(), 0);
  EXPECT_EQ(p.Threshold.Get(), 128);
  EXPECT_EQ(p.TimeOut.Get(), 200);
  EXPECT_FALSE(p.Regions.zAngle.Used());
  struct Case {
    int mode;
    bool threshold, multiplier;
  };
  for (const Case& c : {Case{0, false, false}, Case{1, true, false}, Case{2, false, false}, Case{3, false, false},
                        Case{4, false, true}}) {
    t.runner->SetParam("ThresholdMode", c.mode);
    EXPECT_EQ(p.Threshold.Used(), c.threshold) << c.mode;
    EXPECT_EQ(p.ThresholdMultiplier.Used(), c.multiplier) << c.mode;
    EXPECT_TRUE(p.ThresholdMode.Used());
  }
  t.runner->SetParam("UseRegion", false);
  EXPECT_FALSE(p.Regions.Used());
  t.runner->SetParam("UseValidation", true);
  EXPECT_TRUE(p.ValidationString.Used());
}

TEST(SurfaceBarcode_Learn, LearnsFromTheLastImageAndWritesTheParameters) {
  using namespace CodeImages;
  CodeLayout bars{EncodeLinear(LinearCode::Code128, "LEARN-128"), 15.0, 3.0, 0.2};
  bars.barHeight = 4;
  SurfaceSpec spec;
  spec.cols = 300;
  spec.rows = 60;
  spec.intensity = true;
  spec.flatHeights = true;
  HarnessedBarcode t;
  // Code 39 does not read Code 128; learning over one-dimensional codes finds the symbology.
  // No limit: the reads must not depend on how busy the machine is.
  t.runner->SetParams({{"UseRegion", false}, {"CodeType", 16}, {"TimeOut", 0}});
  t.Run(MakeCodeSurface(bars, spec));
  // With CodeType 16 nothing is read, so Found stays z64F_NULL; the tool still keeps this image
  // for learning.
  EXPECT_EQ(t.LastValue("Found"), z64F_NULL);

  t.runner->SetParam("CodeType", 1);
  // Mode 2 learns from the image of the last run. Mode then reads back 0, and CodeType reads back
  // 17, the decoded symbology, in place of the 1 just set.
  t.runner->SetParam("Mode", 2);
  auto& p = t.tool->ToolParams();
  EXPECT_EQ(p.Mode.Get(), 0) << "a one-shot command";
  EXPECT_EQ(p.CodeType.Get(), 17) << "the decoded symbology, not Any";
  EXPECT_EQ(t.tool->LearnedFound(), 1);
  // This run reads with the learned CodeType 17, so the Code 128 text comes back.
  t.Run(MakeCodeSurface(bars, spec));
  EXPECT_EQ(t.LastText("Code"), "LEARN-128");
  EXPECT_EQ(t.tool->LearnedFound(), 0) << "every Execute clears it";
}

// No surface has been run, so Mode 2 has no image to learn from. Mode still returns to 0, CodeType
// keeps 11, and LearnCode logs the failure.
TEST(SurfaceBarcode_Learn, WithoutAKeptImageNothingChanges) {
  HarnessedBarcode t;
  t.runner->Stop();
  t.runner->SetParam("CodeType", 11);
  t.runner->SetParam("Mode", 2);
  EXPECT_EQ(t.tool->ToolParams().Mode.Get(), 0);
  EXPECT_EQ(t.tool->ToolParams().CodeType.Get(), 11);
  EXPECT_EQ(t.tool->LearnedFound(), 0);
  bool logged = false;
  for (const auto& r : t.runner->Logs())
    if (r.function == "Nd::Tools::SurfaceBarcode::LearnCode" && r.text.rfind("Code not found", 0) == 0) logged = true;
  EXPECT_TRUE(logged);
}

} // namespace

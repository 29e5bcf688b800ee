#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <pipe/RecordingHost.h>
#include <tl/TlTestSupport.h>
#include <Tl/Object.h>
#include <NdZykHelper/AnchoredRegion.h>
#include <TlVision/TlVision.h>

#include "NdProbeTool.h"

namespace {

using Nd::ZykHelper::AnchoredBoxRegion;
using Nd::ZykHelper::AnchoredSurfaceRegion;
using Nd::Vision::Region3d;
using TlPipe::Tools::MessageInput;

// The barcode tool's set-up: a surface region with its z angle present but not in use.
struct BarcodeRegion : AnchoredSurfaceRegion {
  BarcodeRegion() : AnchoredSurfaceRegion(true) {
    zAngle.EnableUsed();
    zAngle.SetUsed(false);
  }
};

std::vector<std::string> Keys(const Tl::Params::Group& g) {
  std::vector<std::string> keys;
  for (const auto* m : g.Members()) keys.push_back(m->Key());
  return keys;
}

TEST(NdZykHelper_AnchoredRegion, FreshSurfaceRegion) {
  BarcodeRegion r;
  EXPECT_EQ(Keys(r), (std::vector<std::string>{"x", "y", "z", "width", "length", "height", "zAngle",
                                                "transformMatrix"}));
  const double expected[9] = {0, 0, 0, 5, 5, 5, 0, 0, 0};
  for (int i = 0; i < 9; ++i) {
    EXPECT_EQ(r.ValueAt(i).Get(), expected[i]);
    EXPECT_EQ(r.relativeRegion.At(i), expected[i]);
    EXPECT_EQ(r.absoluteRegion.At(i), expected[i]);
  }
  EXPECT_EQ(r.transformMatrix.Get(), Tl::Params::TransformedBoxRegion::IdentityMatrix());
  EXPECT_TRUE(r.IsIdentityTransform());
  EXPECT_EQ(r.AnchorIndex(), 3);
  EXPECT_EQ(r.width.Units(), "mm");
  EXPECT_EQ(r.zAngle.Units(), "deg");
  EXPECT_FALSE(r.xAngle.IsShown()) << "absent values are hidden";
  EXPECT_EQ(r.xAngle.Parent(), nullptr);
}

TEST(NdZykHelper_AnchoredRegion, IdentityTestOfTheTransformMatrix) {
  struct Case {
    std::vector<double> matrix;
    bool identity;
  };
  std::vector<double> tiny = Tl::Params::TransformedBoxRegion::IdentityMatrix();
  tiny[3] = 1e-16;
  std::vector<double> off = Tl::Params::TransformedBoxRegion::IdentityMatrix();
  off[3] = 1e-15;
  std::vector<double> twelve(tiny.begin(), tiny.begin() + 12);
  const Case cases[] = {
      {{}, true},                // an empty matrix counts as the identity
      {tiny, true},              // below 2^-52
      {off, false},
      {twelve, true},            // only the first 12 values are read
      {{1, 0, 0, 0, 0}, false},  // a damaged list is not the identity and must not be read past its end
      {{1}, false},
  };
  AnchoredBoxRegion r(true, true, true, true, true, true, true, true, true, true, true, true);
  for (const Case& c : cases) {
    r.transformMatrix.Set(c.matrix);
    EXPECT_EQ(r.IsIdentityTransform(), c.identity) << c.matrix.size() << " values";
  }
  r.ClearTransform();
  EXPECT_TRUE(r.transformMatrix.Get().empty());
  EXPECT_TRUE(r.IsIdentityTransform());
}

TEST(NdZykHelper_AnchoredRegion, WriteRegionSkipsValuesNotInUseAndUnitsFollow) {
  BarcodeRegion r;
  r.zAngle.Set(7);
  r.relativeRegion = {1, 2, 3, 4, 5, 6, 8, 9, 10};
  r.WriteRegion();
  EXPECT_EQ(r.x.Get(), 1);
  EXPECT_EQ(r.height.Get(), 6);
  EXPECT_EQ(r.zAngle.Get(), 7) << "the z angle is not in use";
  EXPECT_EQ(r.xAngle.Get(), 8) << "absent values are in use all the same";

  r.SetUnitLabels("um");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(r.ValueAt(i).Units(), "um");
  EXPECT_EQ(r.zAngle.Units(), "deg");
  EXPECT_TRUE(r.IsUsed());
  r.SetUsed(false);
  EXPECT_FALSE(r.IsUsed());
}

TEST(NdZykHelper_AnchoredRegion, TransformsOfBothClasses) {
  const Nd::Vision::Anchor anchor{{2, 3, 1}, {0, 0, 90}};
  AnchoredBoxRegion box(true, true, true, true, true, true, true, true, true, true, true, true);
  box.x.Set(1);
  box.ReadRegion();
  box.UpdateAnchorTransform(anchor);
  box.ApplyTransform();
  const std::vector<double>& m = box.transformMatrix.Get();
  ASSERT_EQ(m.size(), 16u);
  EXPECT_NEAR(m[1], -1, 1e-15);
  EXPECT_EQ(m[3], 2);
  EXPECT_EQ(m[7], 3);
  EXPECT_EQ(m[11], 1);
  EXPECT_EQ(m[15], 1);
  EXPECT_FALSE(box.IsIdentityTransform());
  box.AnchorRegion(anchor);
  EXPECT_NEAR(box.GetRegion().x, 2, 1e-12);
  EXPECT_NEAR(box.GetRegion().y, 4, 1e-12);
  EXPECT_NEAR(box.GetRegion().zAngle, 90, 1e-12);
  box.relativeRegion = {};
  box.AnchorRegionInv(anchor);
  EXPECT_NEAR(box.relativeRegion.x, 1, 1e-12);
  EXPECT_NEAR(box.relativeRegion.y, 0, 1e-12);
  box.ResetTransform();
  EXPECT_TRUE(box.IsIdentityTransform());

  // The surface region turns about its own centre: the centre moves by the translation only.
  BarcodeRegion surface;
  surface.x.Set(10);
  surface.ReadRegion();
  surface.UpdateAnchorTransform(anchor);
  const zPoint3d64f c = surface.anchorFrame.Apply({10, 0, 0});
  EXPECT_NEAR(c.x, 12, 1e-12);
  EXPECT_NEAR(c.y, 3, 1e-12);
  surface.SetAbsoluteRegion({1, 1, 1, 2, 2, 2, 0, 0, 0});
  EXPECT_EQ(surface.GetRegion().width, 2);
}

TEST(NdZykHelper_AnchoredRegion, TransformMatrixTextIsCheckedByTheHost) {
  BarcodeRegion r;
  r.transformMatrix.SetVariant(std::string("1 0 0 0.5 0 1 0 0 0 0 1 0 0 0 0 1"));
  EXPECT_EQ(r.transformMatrix.Get()[3], 0.5);
  EXPECT_EQ(std::get<std::string>(r.transformMatrix.GetVariant()), "1 0 0 0.5 0 1 0 0 0 0 1 0 0 0 0 1");
  const std::string refused[] = {"1 x", "nan", "1e999"};
  for (const auto& text : refused) {
    EXPECT_TL_THROW(r.transformMatrix.SetVariant(text), zERROR_PARAMETER, "finite number");
  }
  std::string many;
  for (int i = 0; i < 300; ++i) many += "1 ";
  EXPECT_TL_THROW(r.transformMatrix.SetVariant(many), zERROR_PARAMETER, "more than");
  EXPECT_EQ(r.transformMatrix.Get()[3], 0.5) << "a refused text changes nothing";
  r.transformMatrix.SetVariant(std::string(""));
  EXPECT_TRUE(r.transformMatrix.Get().empty());
}

class NdZykHelper_AnchoredBase : public ::testing::Test {
protected:
  void SetUp() override {
    tool.root.AddMember(region, "Regions", "Regions");
    tool.AddAnchorInputs(1, false);
    tool.RegisterAnchoredRegion(&region);
    tool.Init(host);
    tool.onExecute = [&](TlPipe::Tools::InputSet&) {
      seen = region.absoluteRegion;
      inactive = tool.AllAnchorsInactive();
    };
  }
  Tl::Object Measurement(double v, bool valid) {
    Tl::Object m;
    EXPECT_EQ(TvMeasurementMsg_Construct(m.Out(), v, valid ? 1 : 0, nullptr), zOK);
    return m;
  }

  Pipe::Testing::RecordingHost host;
  NdTest::ProbeTool tool;
  BarcodeRegion region;
  Region3d<double> seen;
  bool inactive = false;
};

TEST_F(NdZykHelper_AnchoredBase, ActiveAnchorsMoveTheRegionBeforeExecute) {
  region.x.Set(1);
  region.y.Set(2);
  std::vector<MessageInput> set = {{"SurfaceInput", {}}, {"AnchorX", {Measurement(10, true)}},
                                   {"AnchorY", {Measurement(-4, true)}}, {"AnchorZ", {Measurement(7, false)}}};
  tool.ProcessInputSet(set.data(), set.size());
  EXPECT_EQ(seen.x, 11);
  EXPECT_EQ(seen.y, -2);
  EXPECT_EQ(seen.z, 0) << "an anchor without a value does not move the region";
  EXPECT_FALSE(inactive);
  EXPECT_EQ(region.x.Get(), 1) << "the entered region stays as entered";
  EXPECT_EQ(region.transformMatrix.Get()[3], 10);

  // Without anchors the absolute region is the entered one and the transform returns to identity.
  std::vector<MessageInput> plain = {{"SurfaceInput", {}}};
  tool.ProcessInputSet(plain.data(), plain.size());
  EXPECT_EQ(seen.x, 1);
  EXPECT_TRUE(region.IsIdentityTransform());
  EXPECT_FALSE(inactive) << "no anchor connected: not 'all inactive'";
}

TEST_F(NdZykHelper_AnchoredBase, AllAnchorsInactiveNeedsAConnectedAnchor) {
  struct Case {
    std::vector<MessageInput> set;
    bool inactive;
  };
  Case cases[] = {
      {{{"SurfaceInput", {}}}, false},
      {{{"SurfaceInput", {}}, {"AnchorX", {}}}, true},
      {{{"SurfaceInput", {}}, {"AnchorX", {Measurement(1, false)}}, {"AnchorY", {Measurement(z64F_NULL, false)}}},
       true},
      {{{"SurfaceInput", {}}, {"AnchorX", {Measurement(1, false)}}, {"AnchorZ", {Measurement(2, true)}}}, false},
  };
  for (Case& c : cases) {
    tool.ProcessInputSet(c.set.data(), c.set.size());
    EXPECT_EQ(inactive, c.inactive) << c.set.size() << " inputs";
  }
}

TEST_F(NdZykHelper_AnchoredBase, DamagedMatrixIsRepairedAndRegionsInitialised) {
  region.transformMatrix.Set({1, 0, 0});
  std::vector<MessageInput> plain = {{"SurfaceInput", {}}};
  tool.ProcessInputSet(plain.data(), plain.size());
  EXPECT_EQ(region.transformMatrix.Get(), Tl::Params::TransformedBoxRegion::IdentityMatrix());

  EXPECT_EQ(tool.RefreshRegionsUnitLabels(), "mm");
  region.absoluteRegion = {3, 4, 0, 5, 5, 5, 0, 0, 0};
  tool.CalculateRelativeRegion();
  EXPECT_EQ(region.x.Get(), 3) << "a region edited on the surface is written back";
}

} // namespace

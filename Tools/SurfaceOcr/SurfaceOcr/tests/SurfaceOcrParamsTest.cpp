#include <gtest/gtest.h>
#include <string>
#include <tl/ExpectTlThrow.h>

#include "SurfaceOcrParams.h"

namespace {

using namespace Nd::Tools;

TEST(SurfaceOcr_Params, TreeOrderAndDefaults) {
  SurfaceOcrParams p;
  std::string keys;
  for (const auto* member : p.Members()) keys += member->Key() + " ";
  EXPECT_EQ(keys, "Regions DataType LightOnDark ScaleFactor ThresholdMode HalfWindowSize ThresholdMultiplier "
                  "Threshold RefineBinary FilterCount Filter0 Filter1 Filter2 Filter3 Filter4 LanguageMode Whitelist "
                  "Blacklist Pattern MultiLines PageSegmentationMode Validation EngineTimeout ");
  EXPECT_EQ(p.Members()[0]->SortOrder(), 100);
  EXPECT_EQ(p.Members()[21]->SortOrder(), 2200);
  EXPECT_EQ(p.FindMember("Filter4")->Title(), "Filter 5");
  EXPECT_EQ(p.FindMember("LightOnDark")->Title(), "Light on dark / Raised");
  EXPECT_FALSE(p.regions.fullSurface.Get());
  EXPECT_EQ(p.regions.ActiveCount(), 1);
  EXPECT_EQ(p.regions.MaxCount(), 16);
  EXPECT_EQ(p.dataType.Get(), OcrDataType::Heightmap);
  EXPECT_TRUE(p.lightOnDark.Get());
  EXPECT_EQ(p.scaleFactor.Get(), 1.0);
  EXPECT_EQ(p.thresholdMode.Get(), ThresholdMode::Otsu);
  EXPECT_FALSE(p.refineBinary.Get());
  EXPECT_EQ(p.filterCount.Get(), 1);
  EXPECT_EQ(p.filters[0].filterType.Get(), FilterType::Closing);
  EXPECT_EQ(p.filters[0].kernelSizeX.Get(), 3);
  EXPECT_EQ(p.languageMode.Get(), LanguageMode::Alphanumeric);
  EXPECT_EQ(p.pageSegmentationMode.Get(), PSM::SingleLine);
  EXPECT_FALSE(p.pageSegmentationMode.Used());
  // Its two values are listed (the refresh sets one from MultiLines), so that a value given is checked.
  ASSERT_EQ(p.pageSegmentationMode.Options().size(), 2u);
  EXPECT_EQ(p.pageSegmentationMode.Options()[0].value, 6);
  EXPECT_EQ(p.pageSegmentationMode.Options()[0].text, "Single Block");
  EXPECT_EQ(p.pageSegmentationMode.Options()[1].value, 7);
  EXPECT_EQ(p.pageSegmentationMode.Options()[1].text, "Single Line");
  // What Found means, beside the text it compares with.
  EXPECT_TRUE(p.validation.DescriptionEnabled());
  EXPECT_NE(p.validation.Description().find("Found is 1 only when the text read equals it"), std::string::npos);
  EXPECT_EQ(p.filterCount.Options().size(), 5u);
  EXPECT_EQ(p.filterCount.Options()[4].text, "5");
  EXPECT_EQ(p.validation.Get(), "");
  // A reading is bounded by default, by a few seconds.
  EXPECT_EQ(p.engineTimeout.Get(), 5000);
  EXPECT_EQ(p.engineTimeout.Units(), "ms");
}

TEST(SurfaceOcr_Params, HostLimitsHold) {
  SurfaceOcrParams p;
  EXPECT_THROW(p.scaleFactor.SetVariant(0.001), Tl::Exception);
  EXPECT_THROW(p.halfWindowSize.SetVariant(int64_t{1}), Tl::Exception);
  EXPECT_THROW(p.threshold.SetVariant(int64_t{256}), Tl::Exception);
  EXPECT_THROW(p.filterCount.SetVariant(int64_t{6}), Tl::Exception);
  EXPECT_THROW(p.filters[2].kernelSizeY.SetVariant(int64_t{9}), Tl::Exception);
  EXPECT_NO_THROW(p.thresholdMultiplier.SetVariant(0.0));
  EXPECT_THROW(p.engineTimeout.SetVariant(int64_t{0}), Tl::Exception);
  EXPECT_THROW(p.engineTimeout.SetVariant(int64_t{600001}), Tl::Exception);
  EXPECT_NO_THROW(p.pageSegmentationMode.SetVariant(int64_t{6}));
  EXPECT_EQ(p.pageSegmentationMode.Get(), PSM::SingleBlock);
  EXPECT_THROW(p.pageSegmentationMode.SetVariant(int64_t{3}), Tl::Exception);
  EXPECT_NO_THROW(p.languageMode.SetVariant(std::string("Blacklist")));
  EXPECT_EQ(p.languageMode.Get(), LanguageMode::Blacklist);
}

TEST(SurfaceOcr_FilterParams, UpdateConfigShowsWhatTheTypeUses) {
  const struct {
    FilterType type;
    const char* used;
  } cases[] = {
      {FilterType::Closing, "KernelSizeX KernelSizeY "},   {FilterType::Opening, "KernelSizeX KernelSizeY "},
      {FilterType::Erosion, "KernelSizeX KernelSizeY "},   {FilterType::Dilation, "KernelSizeX KernelSizeY "},
      {FilterType::WidthRange, "MinWidth MaxWidth "},      {FilterType::HeightRange, "MinHeight MaxHeight "},
      {FilterType::AreaRange, "MinArea MaxArea "},
  };
  for (const auto& c : cases) {
    FilterParams f;
    f.filterType = c.type;
    f.UpdateConfig();
    std::string used;
    for (const auto* member : f.Members())
      if (member->UsedEnabled() && member->Used()) used += member->Key() + " ";
    EXPECT_EQ(used, c.used) << static_cast<int>(c.type);
  }
  FilterParams bad;
  bad.filterType = static_cast<FilterType>(7);
  EXPECT_TL_THROW(bad.UpdateConfig(), zERROR_UNSUPPORTED, "");
  EXPECT_FALSE(bad.kernelSizeX.Used());
  bad.filterType = static_cast<FilterType>(-1);
  EXPECT_TL_THROW(bad.UpdateConfig(), zERROR_UNSUPPORTED, "");
}

} // namespace

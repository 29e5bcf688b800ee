#include "ProfileSortParams.h"

#include <map>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

namespace {

using Nd::Tools::ProfileSortParams;
using Kind = Tl::Params::ParamsBase::Kind;
using Tl::Params::Variant;

enum class Used { None, True, False }; // no "used" flag; flag in use; flag out of use

struct Row {
  const char* path;
  const char* label;
  Kind kind;
  std::optional<Variant> def;
  std::optional<Variant> min;
  std::optional<Variant> max;
  const char* units; // null: no units
  std::vector<std::pair<int64_t, std::string>> options;
  Used used;
};

const std::vector<std::pair<int64_t, std::string>> kNoOptions;

// Every member of the tree, in declaration order within its group.
const std::vector<Row>& Tree() {
  static const std::vector<Row> rows = {
      {"RunningMode", "Running Mode", Kind::Enum, int64_t{0}, {}, {}, nullptr,
       {{0, "Fastest"}, {1, "Save All Profiles"}, {2, "Replay"}}, Used::None},
      {"PreprocessingParams", "Preprocessing", Kind::Group, {}, {}, {}, nullptr, kNoOptions, Used::None},
      {"PreprocessingParams/ProfileStartX", "X Start", Kind::Double, 5.0, {}, {}, "mm", kNoOptions, Used::None},
      {"PreprocessingParams/ProfileEndX", "X End", Kind::Double, 12.0, {}, {}, "mm", kNoOptions, Used::None},
      {"PreprocessingParams/ProfileInterval", "X Interval", Kind::Double, 0.016, 0.001, {}, "mm", kNoOptions, Used::None},
      {"PreprocessingParams/SurfaceGenerationType", "Surface Generation Type", Kind::Enum, int64_t{0}, {}, {}, nullptr,
       {{0, "Fixed Length"}, {1, "Variable Length - Valid Profiles"}, {2, "Variable Length - External Gating"}},
       Used::None},
      {"PreprocessingParams/EmptyProfileCount", "Empty Profile Count", Kind::Int32, 50, 1, {}, nullptr, kNoOptions,
       Used::False},
      {"PreprocessingParams/ProfileStitchCount", "Profile Count", Kind::Int32, 13000, 1, {}, nullptr, kNoOptions,
       Used::True},
      {"PreprocessingParams/maxProfilesCount", "Max Profile Count", Kind::Int32, 20000, 1, {}, nullptr, kNoOptions,
       Used::True},
      {"PreprocessingParams/YInterval", "Y Interval", Kind::Double, 0.03, 0.0001, {}, "mm", kNoOptions, Used::None},
      {"PreprocessingParams/MinPointCountPerProfile", "Min Point Count per Profile", Kind::Int32, 20, 0, {}, nullptr,
       kNoOptions, Used::False},
      {"PreprocessingParams/MaxTimeIntervalEnabled", "Max Time Interval Enabled", Kind::Bool, true, {}, {}, nullptr,
       kNoOptions, Used::False},
      {"PreprocessingParams/MaxTimeInterval", "Max Time Interval", Kind::Double, 200.0, 0.0001, {}, "ms", kNoOptions,
       Used::False},
      {"PreprocessingParams/DynamicMaskParams", "Dynamic Mask", Kind::Group, {}, {}, {}, nullptr, kNoOptions, Used::None},
      {"PreprocessingParams/DynamicMaskParams/MaskZTol", "Mask Z Tol.", Kind::Double, 0.4, 0.0, {}, "mm", kNoOptions,
       Used::None},
      {"PreprocessingParams/DynamicMaskParams/MaskZTolUP", "Mask Z Tol. Up", Kind::Double, 0.6, 0.0, {}, "mm",
       kNoOptions, Used::False},
      {"PreprocessingParams/DynamicMaskParams/MaskZTolDown", "Mask Z Tol. Down", Kind::Double, 0.4, 0.0, {}, "mm",
       kNoOptions, Used::False},
      {"PreprocessingParams/DynamicMaskParams/DiffOffsetY", "Diff Offset Y", Kind::Int32, 2, 0, {}, "pts", kNoOptions,
       Used::False},
      {"PreprocessingParams/DynamicMaskParams/DiffThreshold", "Diff Threshold", Kind::Double, 0.08, 0.0, {}, "mm",
       kNoOptions, Used::False},
      {"TemplateCreationParams", "Template Creation", Kind::Group, {}, {}, {}, nullptr, kNoOptions, Used::None},
      {"TemplateCreationParams/PreferExposureMode", "Prefer Exposure Mode", Kind::Enum, int64_t{1}, {}, {}, nullptr,
       {{0, "Treat Equally"}, {1, "Prefer Low Exposure"}, {2, "Prefer High Exposure"}}, Used::False},
      {"TemplateCreationParams/LowIntensityFactor", "LowIntensity Factor", Kind::Double, 0.5, 0.0, 1.0, nullptr,
       kNoOptions, Used::False},
      {"TemplateCreationParams/ReferenceZTol", "Reference Z Tol.", Kind::Double, 0.1, 0.0, {}, "mm", kNoOptions,
       Used::None},
      {"TemplateCreationParams/SortDirection", "Sort Direction", Kind::Enum, int64_t{0}, {}, {}, nullptr,
       {{0, "Left to Right"}, {1, "Right to Left"}}, Used::False},
      {"TemplateCreationParams/SortMethod", "Sort Method", Kind::Enum, int64_t{0}, {}, {}, nullptr,
       {{0, "Linear"}, {2, "Polynomial"}, {1, "Average"}}, Used::False},
      {"TemplateCreationParams/SortBinXSize", "Sort Bin X Size", Kind::Int32, 20, 0, {}, "pts", kNoOptions, Used::False},
      {"TemplateCreationParams/SortZTol", "Sort Z Tol", Kind::Double, 0.2, 0.0, {}, "mm", kNoOptions, Used::False},
      {"ClusterParams", "Cluster", Kind::Group, {}, {}, {}, nullptr, kNoOptions, Used::None},
      {"ClusterParams/MaxPointDistance", "Max Point Distance", Kind::Double, 0.1, 0.0, {}, "mm", kNoOptions, Used::None},
      {"ClusterParams/MinPointCountCluster", "Min Point Count", Kind::Int32, 10, 0, {}, "pts", kNoOptions, Used::None},
      {"PostprocessingParams", "Postprocessing", Kind::Group, {}, {}, {}, nullptr, kNoOptions, Used::None},
      {"PostprocessingParams/ConsiderTriggerDrop", "Consider Trigger Drop", Kind::Bool, false, {}, {}, nullptr,
       kNoOptions, Used::None},
      {"PostprocessingParams/EncoderNominalInterval", "Encoder Nominal Interval", Kind::Int64, int64_t{30}, int64_t{0},
       {}, "Ticks", kNoOptions, Used::False},
      {"PostprocessingParams/EncoderIntervalTol", "Encoder Interval Tol", Kind::Int64, int64_t{5}, int64_t{0}, {},
       "Ticks", kNoOptions, Used::False},
      {"PostprocessingParams/LostBinXSizeMin", "Large Gap Filling X Size Min", Kind::Int32, 0, 0, 50, "pts",
       kNoOptions, Used::None},
      {"PostprocessingParams/LostBinXSizeMax", "Large Gap Filling X Size Max", Kind::Int32, 50, 0, {}, "pts",
       kNoOptions, Used::None},
      {"PostprocessingParams/FitBinXSize", "Fit Bin X Size", Kind::Int32, 15, 0, {}, "pts", kNoOptions, Used::False},
      {"PostprocessingParams/MaxNoiseAmplitude", "Max Noise Amplitude", Kind::Double, 0.0, 0.0, {}, "mm", kNoOptions,
       Used::None},
      {"PostprocessingParams/GapFillBinXSize", "Gap Fill X Size", Kind::Int32, 5, 0, {}, "pts", kNoOptions, Used::None},
      {"PostprocessingParams/GapFillBinYSize", "Gap Fill Y Size", Kind::Int32, 3, 0, {}, "pts", kNoOptions, Used::None},
      {"PostprocessingParams/AverageBinXSize", "Smoothing X Size", Kind::Int32, 3, 0, {}, "pts", kNoOptions, Used::None},
      {"PostprocessingParams/AverageBinYSize", "Smoothing Y Size", Kind::Int32, 3, 0, {}, "pts", kNoOptions, Used::None},
      {"PostprocessingParams/MaskStepStrict", "Mask Step (Strict)", Kind::Double, 0.05, 0.0, 0.2, "mm", kNoOptions,
       Used::False},
      {"PostprocessingParams/MaskStepLoose", "Mask Step (Loose)", Kind::Double, 0.2, 0.0, {}, "mm", kNoOptions,
       Used::False},
      {"PostprocessingParams/GoodMaskLength", "Good Mask Length", Kind::Double, 1.5, 0.0, {}, "mm", kNoOptions,
       Used::False},
      {"PostprocessingParams/EnableReprocessing", "Enable Reprocessing", Kind::Bool, true, {}, {}, nullptr, kNoOptions,
       Used::False},
      {"SpecialHandlingParams", "Special Handling", Kind::Group, {}, {}, {}, nullptr, kNoOptions, Used::False},
      {"SpecialHandlingParams/RCornerStartLength", "R Corner Start Length", Kind::Double, 0.0, 0.0, {}, "mm",
       kNoOptions, Used::None},
      {"SpecialHandlingParams/RCornerEndLength", "R Corner End Length", Kind::Double, 0.0, 0.0, {}, "mm", kNoOptions,
       Used::None},
      {"UseMultiThread", "Use Multi Thread", Kind::Bool, true, {}, {}, nullptr, kNoOptions, Used::False},
      {"ObjectLengthMode", "Object Length Mode", Kind::Enum, int64_t{0}, {}, {}, nullptr,
       {{0, "Auto"}, {1, "Custom"}, {2, "Reset"}}, Used::False},
      {"ObjectLength", "Object Length", Kind::Double, 0.0, 0.0, {}, "mm", kNoOptions, Used::True},
      {"MinProfileCount", "Min Profile Count", Kind::Int32, 20, 0, {}, nullptr, kNoOptions, Used::False},
      {"EmptyProfileCount", "Empty Profile Count", Kind::Int32, 50, 0, {}, nullptr, kNoOptions, Used::False},
      {"ShowAdvancedParameters", "Show Advanced Parameters", Kind::Bool, false, {}, {}, nullptr, kNoOptions, Used::None},
      {"EnableDiagnostics", "Enable Diagnostics", Kind::Bool, false, {}, {}, nullptr, kNoOptions, Used::False},
      {"ProfileToCompare", "Profile to Compare", Kind::Enum, int64_t{0}, {}, {}, nullptr,
       {{0, "Base"}, {1, "Multi"}, {2, "Remove Noises"}, {3, "Final"}, {4, "Last Valid"}}, Used::False},
      {"SegmentStartY", "Segment Start Y", Kind::Double, 0.0, 0.0, 1.0, "mm", kNoOptions, Used::False},
      {"SegmentEndY", "Segment End Y", Kind::Double, 1.0, 0.0, {}, "mm", kNoOptions, Used::False},
      {"ShowDynamicMask", "Show Dynamic Mask", Kind::Bool, true, {}, {}, nullptr, kNoOptions, Used::False},
      {"DisableAllFilters", "Disable All Filters", Kind::Bool, false, {}, {}, nullptr, kNoOptions, Used::False},
  };
  return rows;
}

std::string ParentOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

std::vector<std::pair<int64_t, std::string>> OptionsOf(const Tl::Params::ParamsBase& member) {
  std::vector<std::pair<int64_t, std::string>> options;
  for (const auto& option : member.Options()) options.emplace_back(option.value, option.text);
  return options;
}

TEST(ProfileSort_Params, EveryMemberHasItsKeyLabelDefaultLimitsUnitsOptionsAndUsedFlag) {
  const ProfileSortParams params;
  for (const Row& row : Tree()) {
    SCOPED_TRACE(row.path);
    const Tl::Params::ParamsBase* member = params.FindPath(row.path);
    ASSERT_NE(member, nullptr);
    EXPECT_EQ(member->Title(), row.label);
    EXPECT_EQ(member->GetKind(), row.kind);
    if (row.def) {
      EXPECT_EQ(member->GetVariant(), *row.def);
      EXPECT_EQ(member->DefaultVariant(), *row.def);
    }
    EXPECT_EQ(member->Minimum(), row.min);
    EXPECT_EQ(member->Maximum(), row.max);
    EXPECT_EQ(member->UnitsEnabled(), row.units != nullptr);
    if (row.units) {
      EXPECT_EQ(member->Units(), row.units);
    }
    EXPECT_EQ(OptionsOf(*member), row.options);
    EXPECT_EQ(member->UsedEnabled(), row.used != Used::None);
    EXPECT_EQ(member->Used(), row.used != Used::False);
    EXPECT_FALSE(member->VisibilityEnabled());
  }
}

TEST(ProfileSort_Params, MembersAreInDeclarationOrderWithSortOrdersFromHundred) {
  const ProfileSortParams params;
  std::map<std::string, std::vector<std::string>> expected; // group path -> keys in order
  for (const Row& row : Tree()) {
    const std::string path = row.path;
    expected[ParentOf(path)].push_back(path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1));
  }
  for (const auto& [groupPath, keys] : expected) {
    SCOPED_TRACE(groupPath.empty() ? "(root)" : groupPath);
    const auto* group = groupPath.empty() ? &params : dynamic_cast<const Tl::Params::Group*>(params.FindPath(groupPath));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->Members().size(), keys.size());
    for (size_t i = 0; i < keys.size(); ++i) {
      EXPECT_EQ(group->Members()[i]->Key(), keys[i]);
      EXPECT_EQ(group->Members()[i]->SortOrder(), static_cast<int>(100 * (i + 1)));
    }
  }
  EXPECT_EQ(params.Name(), "");
  EXPECT_EQ(params.Members().back()->Key(), "DisableAllFilters");
  EXPECT_EQ(params.Members().back()->SortOrder(), 1800);
}

TEST(ProfileSort_Params, LabelsUnitsAndOptionsComeThroughTheToolCatalogue) {
  Tl::Testing::CatalogueFiller catalogue;
  catalogue.Add("nd", "X Start", "Anfang X").Add("nd", "mm", "Millimeter").Add("nd", "Replay", "Wiedergabe");
  catalogue.Add("other", "X End", "Ende X");
  const ProfileSortParams params;
  const auto* start = params.FindPath("PreprocessingParams/ProfileStartX");
  EXPECT_EQ(start->Title(), "Anfang X");
  EXPECT_EQ(start->Units(), "Millimeter");
  EXPECT_EQ(params.FindPath("PreprocessingParams/ProfileEndX")->Title(), "X End");
  EXPECT_EQ(OptionsOf(*params.FindPath("RunningMode")).back().second, "Wiedergabe");
}

TEST(ProfileSort_Params, HostRefusesValuesOutsideTheDeclaredLimits) {
  struct Case {
    const char* path;
    Variant value;
    bool accepted;
  };
  const std::vector<Case> cases = {
      {"PreprocessingParams/ProfileInterval", 0.0009, false},
      {"PreprocessingParams/ProfileInterval", 0.001, true},
      {"PreprocessingParams/YInterval", 0.00009, false},
      {"PreprocessingParams/MaxTimeInterval", 0.00009, false},
      {"PreprocessingParams/EmptyProfileCount", int32_t{0}, false},
      {"PreprocessingParams/ProfileStitchCount", int32_t{0}, false},
      {"PreprocessingParams/maxProfilesCount", int32_t{0}, false},
      {"TemplateCreationParams/LowIntensityFactor", 1.01, false},
      {"TemplateCreationParams/LowIntensityFactor", -0.01, false},
      {"TemplateCreationParams/SortMethod", int64_t{1}, true},
      {"TemplateCreationParams/SortMethod", int64_t{3}, false},
      {"PostprocessingParams/LostBinXSizeMin", int32_t{51}, false},
      {"PostprocessingParams/MaskStepStrict", 0.21, false},
      {"PostprocessingParams/EncoderNominalInterval", int64_t{-1}, false},
      {"SegmentStartY", 1.5, false},
      {"ObjectLength", -0.1, false},
  };
  for (const Case& c : cases) {
    ProfileSortParams params;
    SCOPED_TRACE(c.path);
    auto* member = params.FindPath(c.path);
    ASSERT_NE(member, nullptr);
    const auto error = Tl::Testing::CatchTlException([&] { member->SetVariant(c.value); });
    EXPECT_EQ(!error.has_value(), c.accepted);
    if (error) {
      EXPECT_EQ(error->Status(), zERROR_PARAMETER);
    }
  }
}

TEST(ProfileSort_Params, SelectingAverageStoresOneAlthoughListedThird) {
  ProfileSortParams params;
  params.FindPath("TemplateCreationParams/SortMethod")->SetVariant(std::string("Average"));
  EXPECT_EQ(params.templateCreationParams.sortMethod.Get(), Nd::Tools::SortMethod::Average);
  EXPECT_EQ(params.FindPath("TemplateCreationParams/SortMethod")->GetVariant(), Variant(int64_t{1}));
  params.FindPath("TemplateCreationParams/SortMethod")->SetVariant(std::string("Polynomial"));
  EXPECT_EQ(params.FindPath("TemplateCreationParams/SortMethod")->GetVariant(), Variant(int64_t{2}));
}

// The two members keyed "EmptyProfileCount": the shown Preprocessing one decides where it is in use.
TEST(ProfileSort_Params, EmptyProfileCountOfPreprocessingDecidesInValidProfilesMode) {
  using Nd::Tools::SurfaceGenerationType;
  ProfileSortParams params;
  EXPECT_EQ(Nd::Tools::EffectiveEmptyProfileCount(params), 50); // defaults unchanged
  params.preprocessingParams.emptyProfileCount = 7;
  params.emptyProfileCount = 90;
  struct Case {
    SurfaceGenerationType type;
    int32_t expected;
  };
  for (const Case& c : {Case{SurfaceGenerationType::FixedLength, 90}, Case{SurfaceGenerationType::VariableValidProfiles, 7},
                        Case{SurfaceGenerationType::VariableExternalGating, 90}}) {
    params.preprocessingParams.surfaceGenerationType = c.type;
    EXPECT_EQ(Nd::Tools::EffectiveEmptyProfileCount(params), c.expected) << static_cast<int>(c.type);
  }
}

} // namespace

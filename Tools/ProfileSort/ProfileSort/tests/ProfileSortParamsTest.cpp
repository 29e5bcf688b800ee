/*
 * Checks the ProfileSort parameter tree against the committed JSON inventory, the catalogue lookup
 * of labels, units and option texts, the limit checks the host makes on SetVariant, the stored
 * value of a chosen option, the rule that picks one of the two "EmptyProfileCount" members, and
 * CopySettings, which moves parameter values into the algorithm's ProfileSortSettings. Every test
 * builds its own ProfileSortParams, so a value set in one test never reaches another.
 */
#include "ProfileSortParams.h"
#include "ProfileSortSettings.h"

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

#include "ToolDescription.h"

namespace {

using Nd::Tools::ProfileSortParams;
using Tl::Params::Variant;

// The committed `tlpryx info` inventory of the tool: the reviewed form of the parameter rows.
TlPryx::Json InventoryParameters() {
  // PROFILESORT_TESTS_DIR is defined by the build. Only the "parameters" array of the JSON file is
  // returned, so other keys in the inventory are never compared here.
  std::ifstream in(std::filesystem::path(PROFILESORT_TESTS_DIR) / "ProfileSortInfo.json");
  return TlPryx::Json::parse(in).at("parameters");
}

// Turns a member's options into (stored value, display text) pairs, kept in the order Options()
// lists them, so a test can pick one by position, for example .back() for the last listed option.
std::vector<std::pair<int64_t, std::string>> OptionsOf(const Tl::Params::ParamsBase& member) {
  std::vector<std::pair<int64_t, std::string>> options;
  for (const auto& option : member.Options()) options.emplace_back(option.value, option.text);
  return options;
}

// Every member the rows make, in order, with its key, label, kind, default, limits, units, options,
// starting "used" flag and sort order, as the committed inventory has it (one place to review them).
TEST(ProfileSort_Params, TheTreeIsTheCommittedInventory) {
  const ProfileSortParams params;
  const TlPryx::Json tree = TlPryx::DescribeParams(params);
  const TlPryx::Json inventory = InventoryParameters();
  // The ASSERT stops the test when the counts differ, so the loop below never indexes past the
  // shorter array. Each differing row is reported with its index.
  ASSERT_EQ(tree.size(), inventory.size());
  for (size_t i = 0; i < tree.size(); ++i) EXPECT_EQ(tree[i], inventory[i]) << i;
  EXPECT_EQ(params.Name(), "");
}

TEST(ProfileSort_Params, LabelsUnitsAndOptionsComeThroughTheToolCatalogue) {
  Tl::Testing::CatalogueFiller catalogue;
  // Only entries filed under "nd" are used. The "other" entry for "X End" is ignored, so
  // ProfileEndX keeps its own title below.
  catalogue.Add("nd", "X Start", "Anfang X").Add("nd", "mm", "Millimeter").Add("nd", "Replay", "Wiedergabe");
  catalogue.Add("other", "X End", "Ende X");
  const ProfileSortParams params;
  const auto* start = params.FindPath("PreprocessingParams/ProfileStartX");
  EXPECT_EQ(start->Title(), "Anfang X");
  EXPECT_EQ(start->Units(), "Millimeter");
  EXPECT_EQ(params.FindPath("PreprocessingParams/ProfileEndX")->Title(), "X End");
  // "Replay" is the last option of RunningMode, so its translated text shows up at the back of the
  // list.
  EXPECT_EQ(OptionsOf(*params.FindPath("RunningMode")).back().second, "Wiedergabe");
}

TEST(ProfileSort_Params, HostRefusesValuesOutsideTheDeclaredLimits) {
  struct Case {
    const char* path;
    Variant value;
    bool accepted;
  };
  // The boundary pairs pin the limits. For example, ProfileInterval accepts 0.001 and refuses
  // 0.0009, and SortMethod accepts stored value 1 and refuses 3. Counts are given as int32_t,
  // choices and EncoderNominalInterval as int64_t, and all other values as double.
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
    // A fresh object for each case, so a value accepted in one case cannot change the limits seen
    // by the next.
    ProfileSortParams params;
    SCOPED_TRACE(c.path);
    auto* member = params.FindPath(c.path);
    ASSERT_NE(member, nullptr);
    const auto error = Tl::Testing::CatchTlException([&] { member->SetVariant(c.value); });
    // A refusal shows up only as a caught exception. No exception means the value was accepted.
    EXPECT_EQ(!error.has_value(), c.accepted);
    if (error) {
      EXPECT_EQ(error->Status(), zERROR_PARAMETER);
    }
  }
}

// A choice can be set by its text, but GetVariant returns the stored value and not the position in
// the list: "Average" reads back as 1 and "Polynomial" as 2.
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
  // Both members get different non-default values before the loop, so each case shows which of the
  // two was read.
  params.preprocessingParams.emptyProfileCount = 7;
  params.emptyProfileCount = 90;
  struct Case {
    SurfaceGenerationType type;
    int32_t expected;
  };
  // Only VariableValidProfiles takes the Preprocessing member (7). FixedLength and
  // VariableExternalGating both take the root member (90).
  for (const Case& c : {Case{SurfaceGenerationType::FixedLength, 90}, Case{SurfaceGenerationType::VariableValidProfiles, 7},
                        Case{SurfaceGenerationType::VariableExternalGating, 90}}) {
    params.preprocessingParams.surfaceGenerationType = c.type;
    EXPECT_EQ(Nd::Tools::EffectiveEmptyProfileCount(params), c.expected) << static_cast<int>(c.type);
  }
}

} // namespace

// The algorithm's settings start where default parameters put them, and each plain copy carries a
// changed value, switches as 1/0 and choices as their stored value.
TEST(ProfileSort_Params, PlainCopiesOfTheHandOver) {
  using Nd::Tools::ProfileSortSettings;
  const ProfileSortSettings defaults;
  ProfileSortSettings copied;
  copied.maskZTolUp = -1; // overwritten by the copy
  Nd::Tools::CopySettings(ProfileSortParams(), copied);
// An X-macro. Each row macro calls this with eleven fields, and only `feed` is used: it is pasted
// onto EXPECT_SAME_SETTING_ to pick the Copy or the Explicit form. Copy rows must match the
// settings defaults. Explicit rows expand to nothing, because their conversions are checked by
// hand after the second copy.
#define EXPECT_SAME_SETTING(kind, member, key, label, def, units, limits, options, used, feed, setting)              \
  EXPECT_SAME_SETTING_##feed(setting)
#define EXPECT_SAME_SETTING_Copy(setting) EXPECT_EQ(copied.setting, defaults.setting) << #setting;
#define EXPECT_SAME_SETTING_Explicit(setting)
  PROFILESORT_ROOT_ROWS(EXPECT_SAME_SETTING)
  PROFILESORT_PREPROCESSING_ROWS(EXPECT_SAME_SETTING)
  PROFILESORT_DYNAMIC_MASK_ROWS(EXPECT_SAME_SETTING)
  PROFILESORT_TEMPLATE_CREATION_ROWS(EXPECT_SAME_SETTING)
  PROFILESORT_CLUSTER_ROWS(EXPECT_SAME_SETTING)
  PROFILESORT_POSTPROCESSING_ROWS(EXPECT_SAME_SETTING)
  PROFILESORT_SPECIAL_HANDLING_ROWS(EXPECT_SAME_SETTING)
#undef EXPECT_SAME_SETTING
#undef EXPECT_SAME_SETTING_Copy
#undef EXPECT_SAME_SETTING_Explicit

  ProfileSortParams params;
  params.preprocessingParams.dynamicMaskParams.maskZTolUp = 0.75;
  params.templateCreationParams.sortBinXSize = 9;
  params.postprocessingParams.enableReprocessing = false;
  params.templateCreationParams.sortMethod = Nd::Tools::SortMethod::Average;
  params.enableDiagnostics = true;
  params.preprocessingParams.profileInterval = 0.02;
  // A second copy into the same settings object, so only the values changed above are expected to
  // differ from the first copy.
  Nd::Tools::CopySettings(params, copied);
  EXPECT_EQ(copied.maskZTolUp, 0.75);
  EXPECT_EQ(copied.sortBinXSize, 9);
  // A false switch arrives as 0 and a true one as 1 (diagnostics below).
  EXPECT_EQ(copied.enableReprocessing, 0);
  EXPECT_EQ(copied.sortMethod, 1);
  EXPECT_EQ(copied.diagnostics, 1);
  // profileInterval is handed over under the settings name xInterval.
  EXPECT_EQ(copied.xInterval, 0.02);
  // The surface generation type was left at its default, so the row count is still the
  // fixed-length one.
  EXPECT_EQ(copied.surfaceRows, Nd::Tools::kFixedLengthRows);
}

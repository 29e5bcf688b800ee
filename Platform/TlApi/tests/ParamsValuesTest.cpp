// Values: enumeration options, the host's SetVariant checks, validation, change tracking and copying.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

#include "SampleParams.h"

using namespace Tl::Params;
using TlApiTest::Mode;
using TlApiTest::RootParams;

// Tests how parameter values are read and written. Enumerations keep their options in order.
// SetVariant checks a host Variant against type, range, limits and options before storing it.
// Validation lists limit breaches and NaN by key path, change flags follow real changes until
// reset, and CopyValues copies by matching key path. The tool side writes through assignment
// without checks; the host goes through SetVariant, which refuses with zERROR_PARAMETER and leaves
// both the value and its change flag as they were.
TEST(TlApi_ParamsValues, EnumOptionsAreClearedThenFilledInOrder) {
  Enum<uint32_t> mask{0};
  mask.AddOption(7, "Stale");
  // ClearOptions drops the stale option, so only the three added afterwards remain, in the order
  // they were added.
  mask.ClearOptions();
  mask.AddOption(1, "Sensor 0");
  mask.AddOption(2, "Sensor 1");
  mask.AddOption(3, "Both");
  const std::vector<OptionInfo> options = mask.Options();
  ASSERT_EQ(options.size(), 3u);
  EXPECT_EQ(options[0].value, 1);
  EXPECT_EQ(options[0].text, "Sensor 0");
  EXPECT_EQ(options[2].value, 3);
  EXPECT_EQ(options[2].text, "Both");
  // An Enum reports its own kind.
  EXPECT_EQ(mask.GetKind(), ParamsBase::Kind::Enum);
}

TEST(TlApi_ParamsValues, AnEnumValueNeedNotBeAnOptionButTheHostMayOnlyChooseOptions) {
  RootParams root;
  Enum<Mode>& mode = root.filter.mode; // options Fast (0) and Replay (2)

  // Assignment skips the option check.
  mode = Mode::Save; // the tool may hold any value
  EXPECT_EQ(mode.Get(), Mode::Save);
  // The variant of an enum is an int64, Save being 1.
  EXPECT_EQ(mode.GetVariant(), Variant(int64_t{1}));
  EXPECT_EQ(mode.DefaultVariant(), Variant(int64_t{0}));

  mode.SetVariant(int64_t{2});
  EXPECT_EQ(mode.Get(), Mode::Replay);
  // A text selects the option whose text matches; "Fastest" is the text of the Fast option.
  mode.SetVariant(std::string("Fastest")); // by option text
  EXPECT_EQ(mode.Get(), Mode::Fast);
  mode.SetVariant(int32_t{2});
  EXPECT_EQ(mode.Get(), Mode::Replay);

  struct Case {
    Variant value;
    const char* text;
  };
  // Integers must be option values and texts must be option texts. A double or a bool is refused
  // as the wrong kind, printed as VariantText gives it (2.0 as "2").
  const Case refused[] = {
      {int64_t{1}, "Parameter 'filter/mode' refused: 1 is not an option."},
      {int32_t{-5}, "Parameter 'filter/mode' refused: -5 is not an option."},
      {std::string("Save"), "Parameter 'filter/mode' refused: 'Save' is not an option."},
      {2.0, "Parameter 'filter/mode' refused: expects an option, got 2."},
      {true, "Parameter 'filter/mode' refused: expects an option, got true."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text);
    // Reset before each case so that Changed() reports only this call.
    mode.ResetChanged();
    const auto error = Tl::Testing::CatchTlException([&] { mode.SetVariant(c.value); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Status(), zERROR_PARAMETER);
    EXPECT_EQ(error->Text(), c.text);
    EXPECT_EQ(error->Origin(), "Tl::Params::ParamsBase::SetVariant");
    EXPECT_EQ(mode.Get(), Mode::Replay);
    EXPECT_FALSE(mode.Changed());
  }

  Enum<int32_t> empty{4}; // options not built yet: nothing can be chosen
  EXPECT_TL_THROW(empty.SetVariant(int64_t{4}), zERROR_PARAMETER, "4 is not an option");
}

TEST(TlApi_ParamsValues, SetVariantChecksTypeRangeAndLimitsNamingTheKeyPath) {
  RootParams root; // count >= 0 (int32); filter/gain in [0, 10]; enabled bool; name text
  struct Case {
    ParamsBase* member;
    Variant value;
    const char* text;
  };
  const Case refused[] = {
      {&root.count, int32_t{-1}, "Parameter 'count' refused: -1 is below its minimum 0."},
      {&root.count, int64_t{5000000000}, "Parameter 'count' refused: 5000000000 is out of the integer's range."},
      {&root.count, 3.0, "Parameter 'count' refused: expects an integer, got 3."},
      {&root.count, std::string("7"), "Parameter 'count' refused: expects an integer, got '7'."},
      {&root.filter.gain, 10.5, "Parameter 'filter/gain' refused: 10.5 is above its maximum 10."},
      {&root.filter.gain, int32_t{-2}, "Parameter 'filter/gain' refused: -2 is below its minimum 0."},
      {&root.filter.gain, std::nan(""), "Parameter 'filter/gain' refused: the value is not a number."},
      {&root.filter.gain, false, "Parameter 'filter/gain' refused: expects a number, got false."},
      {&root.enabled, int32_t{1}, "Parameter 'enabled' refused: expects true or false, got 1."},
      {&root.name, 1.25, "Parameter 'name' refused: expects a text, got 1.25."},
      {&root.filter, int32_t{1}, "Parameter 'filter' is a group and holds no value."},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.text);
    // A group has no variant to read, since GetVariant throws for it, so an empty Variant stands
    // in.
    const Variant before = c.member->GetKind() == ParamsBase::Kind::Group ? Variant() : c.member->GetVariant();
    const auto error = Tl::Testing::CatchTlException([&] { c.member->SetVariant(c.value); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Status(), zERROR_PARAMETER);
    EXPECT_EQ(error->Text(), c.text);
    if (c.member->GetKind() != ParamsBase::Kind::Group) {
      EXPECT_EQ(c.member->GetVariant(), before);
    }
    // A refused SetVariant never marks the member changed.
    EXPECT_FALSE(c.member->Changed());
  }

  struct Accepted {
    ParamsBase* member;
    Variant value;
    Variant stored;
  };
  // Accepted conversions: an int64 fits an int32 member exactly at the int32 maximum, integers
  // become doubles for gain, and an int32 widens to int64 for window.
  const Accepted accepted[] = {
      {&root.count, int64_t{2147483647}, int32_t{2147483647}},
      {&root.count, int32_t{0}, int32_t{0}},
      {&root.filter.gain, int32_t{10}, 10.0},
      {&root.filter.gain, int64_t{0}, 0.0},
      {&root.filter.window, int32_t{-3}, int64_t{-3}},
      {&root.enabled, true, true},
      {&root.name, std::string("other"), std::string("other")},
  };
  for (const Accepted& a : accepted) {
    SCOPED_TRACE(a.member->Key());
    a.member->SetVariant(a.value);
    EXPECT_EQ(a.member->GetVariant(), a.stored);
  }
  // SetVariant leaves the default at 1.5.
  EXPECT_EQ(root.filter.gain.DefaultVariant(), Variant(1.5));
  EXPECT_TL_THROW((void)root.filter.GetVariant(), zERROR_PARAMETER, "'filter' is a group");
  EXPECT_TL_THROW((void)root.DefaultVariant(), zERROR_PARAMETER, "is a group");
}

TEST(TlApi_ParamsValues, ValidationCollectsLimitViolationsAndNaNOnly) {
  RootParams root;
  std::vector<std::string> problems;
  // The defaults of RootParams pass validation.
  EXPECT_TRUE(root.CheckValidationAndCollect(problems));
  EXPECT_TRUE(problems.empty());

  // The tool side sets without checks; the host finds out through validation.
  root.count = -4;
  root.filter.gain = 12.0;
  root.filter.mode = Mode::Save;        // not an option: allowed
  root.filter.window = -100;            // no limits
  // Only limits and NaN count: the non-option mode and the unlimited window add nothing. Entries
  // appear in visiting order, prefixed by their key paths.
  EXPECT_FALSE(root.CheckValidationAndCollect(problems));
  EXPECT_EQ(problems, (std::vector<std::string>{"count: -4 is below its minimum 0",
                                                "filter/gain: 12 is above its maximum 10"}));

  problems.clear();
  root.count = 0; // on the limit is inside
  root.filter.gain = std::numeric_limits<double>::quiet_NaN();
  EXPECT_FALSE(root.CheckValidationAndCollect(problems));
  // A NaN is reported as not a number, not as a limit breach.
  EXPECT_EQ(problems, (std::vector<std::string>{"filter/gain: the value is not a number"}));

  // Problems already in the list are kept; the answer is about this call.
  root.filter.gain = 10.0;
  EXPECT_TRUE(root.CheckValidationAndCollect(problems));
  EXPECT_EQ(problems.size(), 1u);

  // A limit moved past the value (as a tool does with a segment's start and end).
  root.filter.gain.SetMaximum(5.0);
  problems.clear();
  // Validating only the sub-group still names the path from the root, "filter/gain".
  EXPECT_FALSE(root.filter.CheckValidationAndCollect(problems));
  EXPECT_EQ(problems, (std::vector<std::string>{"filter/gain: 10 is above its maximum 5"}));
}

TEST(TlApi_ParamsValues, ChangesAreTrackedByKeyPathUntilReset) {
  RootParams root;
  std::vector<std::string> paths;
  root.RetrieveChangedParameters(paths);
  EXPECT_TRUE(paths.empty());

  root.count = 20; // the same value: no change
  root.filter.mode = Mode::Fast;
  EXPECT_FALSE(root.count.Changed());
  EXPECT_FALSE(root.filter.mode.Changed());

  root.count = 21;
  root.filter.mode = Mode::Replay;
  root.name.SetVariant(std::string("x"));
  root.RetrieveChangedParameters(paths);
  // Paths come back in visiting order.
  EXPECT_EQ(paths, (std::vector<std::string>{"count", "filter/mode", "name"}));

  root.filter.ResetChangedParameters(); // a sub-group alone
  paths.clear();
  root.RetrieveChangedParameters(paths);
  EXPECT_EQ(paths, (std::vector<std::string>{"count", "name"}));

  root.ResetChanged(); // on a group: its whole tree
  EXPECT_FALSE(root.count.Changed());
  EXPECT_FALSE(root.name.Changed());
  paths.clear();
  root.RetrieveChangedParameters(paths);
  EXPECT_TRUE(paths.empty());
}

TEST(TlApi_ParamsValues, CopyValuesTakesMatchingKeyPathsAsTheyAre) {
  RootParams from;
  from.count = -7;                  // outside the limit: copied unchecked
  from.filter.gain = 3.25;
  from.filter.mode = Mode::Save;    // not an option: copied too
  from.enabled = true;
  from.name = "copied";

  // A different tree: a missing member, one of another type and an extra one.
  struct Other : Group {
    Value<int32_t> count{1};
    Group filter;
    Value<double> gain{0.0};
    Value<int32_t> window{5}; // int32 where the source has int64
    Value<std::string> enabled{"text"}; // text where the source has bool
    Value<double> extra{9.0};
    Other() {
      AddMember(count, "count", "");
      AddMember(filter, "filter", "");
      filter.AddMember(gain, "gain", "");
      filter.AddMember(window, "window", "");
      AddMember(enabled, "enabled", "");
      AddMember(extra, "extra", "");
    }
  } other;
  // count and gain are copied. window (int32 against int64) and enabled (text against bool) keep
  // their own values. extra has no counterpart in the source.
  other.CopyValues(from);
  EXPECT_EQ(other.count.Get(), -7);
  EXPECT_EQ(other.gain.Get(), 3.25);
  EXPECT_EQ(other.window.Get(), 5);
  EXPECT_EQ(other.enabled.Get(), "text");
  EXPECT_EQ(other.extra.Get(), 9.0);
  std::vector<std::string> paths;
  other.RetrieveChangedParameters(paths);
  // Only copies that changed a value mark it changed, and gain is reported by its path,
  // filter/gain.
  EXPECT_EQ(paths, (std::vector<std::string>{"count", "filter/gain"}));

  RootParams to;
  to.CopyValues(from);
  EXPECT_EQ(to.count.Get(), -7);
  EXPECT_EQ(to.filter.mode.Get(), Mode::Save);
  EXPECT_TRUE(to.enabled.Get());
  EXPECT_EQ(to.name.Get(), "copied");
  // Limits stay as they were; only values travel.
  EXPECT_EQ(to.filter.gain.Min(), 0.0); // values only
  // window was never set on the source, so its value here is the source's untouched 8.
  EXPECT_EQ(to.filter.window.Get(), 8);
}

TEST(TlApi_ParamsValues, AnEnumCopiesOnlyValuesItsTypeCanHold) {
  Group from;
  Enum<int64_t> wide{int64_t{1} << 40};
  from.AddMember(wide, "mode", "");
  Group to;
  Enum<int32_t> narrow{3};
  to.AddMember(narrow, "mode", "");
  to.CopyValues(from);
  // 2^40 does not fit an int32, so narrow keeps 3.
  EXPECT_EQ(narrow.Get(), 3);
  wide = -2;
  to.CopyValues(from);
  // -2 fits, so it is copied even though the two enums' types differ.
  EXPECT_EQ(narrow.Get(), -2);
}

TEST(TlApi_ParamsValues, WriteOnlyReachesSubGroups) {
  RootParams root;
  EXPECT_FALSE(root.WriteOnly());
  root.SetWriteOnly(true);
  EXPECT_TRUE(root.WriteOnly());
  // Setting write-only on a group reaches its sub-groups.
  EXPECT_TRUE(root.filter.WriteOnly());
  root.filter.SetWriteOnly(false);
  EXPECT_TRUE(root.WriteOnly());
  // Clearing it on the sub-group does not reach its parent.
  EXPECT_FALSE(root.filter.WriteOnly());
}

// Member attributes: the enable-before-set rule, "used" against visibility, units and descriptions.
#include <functional>
#include <string>

#include <Tl/Params.h>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

using namespace Tl::Params;

// Checks the attribute rules of parameter members. Minimum, maximum, units and description must
// each be enabled before they are set. "Used" and visibility exclude each other once visibility is
// enabled. Visibility types are single bits that can only be added after EnableVisibility.
// Refusals throw zERROR_PARAMETER with fixed texts and origins, and each refused call leaves the
// member's attributes as they were.
TEST(TlApi_ParamsAttributes, RefusalsCarryTheHostsExactTextsAndOrigins) {
  struct Case {
    const char* name;
    std::function<void(Value<double>&)> action;
    const char* text;
    const char* origin;
  };
  // Each case runs on a fresh Value<double>, so no case can leave attributes behind for the next
  // one.
  const Case cases[] = {
      {"minimum", [](Value<double>& v) { v.SetMinimum(1.0); }, "Must enable 'minimum' before setting the value.",
       "Tl::Params::Value::SetMinimum"},
      {"maximum", [](Value<double>& v) { v.SetMaximum(1.0); }, "Must enable 'maximum' before setting the value.",
       "Tl::Params::Value::SetMaximum"},
      {"units", [](Value<double>& v) { v.SetUnits("mm"); }, "Must enable 'units' before setting the value.",
       "Tl::Params::ParamsBase::SetUnits"},
      {"description", [](Value<double>& v) { v.SetDescription("Text"); },
       "Must enable 'description' before setting the value.", "Tl::Params::ParamsBase::SetDescription"},
      {"used after visibility",
       [](Value<double>& v) {
         // EnableVisibility itself succeeds; only the second step is refused.
         v.EnableVisibility();
         v.EnableUsed();
       },
       "Visibility is already enabled, cannot enable used.", "Tl::Params::ParamsBase::EnableUsed"},
      {"set used after visibility",
       [](Value<double>& v) {
         v.EnableVisibility();
         // SetUsed gives the same text as EnableUsed but with its own origin, because setting used
         // would enable the attribute.
         v.SetUsed(false);
       },
       "Visibility is already enabled, cannot enable used.", "Tl::Params::ParamsBase::SetUsed"},
      {"visibility never enabled", [](Value<double>& v) { v.UpdateVisibilityIf(true, HIDDEN); },
       "Visibility not enabled, cannot add visibility type HIDDEN.", "Tl::Params::ParamsBase::UpdateVisibilityIf"},
      {"visibility never enabled, condition false", [](Value<double>& v) { v.UpdateVisibilityIf(false, ADVANCED); },
       "Visibility not enabled, cannot add visibility type ADVANCED.",
       "Tl::Params::ParamsBase::UpdateVisibilityIf"},
      {"visibility never enabled, used enabled",
       [](Value<double>& v) {
         // Enabling used does not enable visibility, so the refusal is the same as with nothing
         // enabled.
         v.EnableUsed();
         v.UpdateVisibilityIf(true, INTERNAL);
       },
       "Visibility not enabled, cannot add visibility type INTERNAL.",
       "Tl::Params::ParamsBase::UpdateVisibilityIf"},
      {"add visibility never enabled", [](Value<double>& v) { v.AddVisibility(DEBUG); },
       "Visibility not enabled, cannot add visibility type DEBUG.", "Tl::Params::ParamsBase::AddVisibility"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Value<double> value{2.0};
    const auto error = Tl::Testing::CatchTlException([&] { c.action(value); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Status(), zERROR_PARAMETER);
    EXPECT_EQ(error->Text(), c.text);
    EXPECT_EQ(error->Origin(), c.origin);
    EXPECT_FALSE(value.Min().has_value());
    EXPECT_FALSE(value.Max().has_value());
    EXPECT_TRUE(value.Units().empty());
    EXPECT_TRUE(value.Description().empty());
    // Visibility() is the mask of added types, so it reads 0 even in the cases where
    // EnableVisibility succeeded before the refusal.
    EXPECT_EQ(value.Visibility(), 0u);
    // Used() reads true while the attribute was never set to false.
    EXPECT_TRUE(value.Used());
  }
}

TEST(TlApi_ParamsAttributes, EnabledPropertiesAreSetAndReadBack) {
  Value<int32_t> count{20};
  count.EnableMinimum();
  count.SetMinimum(0);
  count.EnableMaximum();
  count.SetMaximum(100);
  count.EnableUnits();
  count.SetUnits("mm");
  count.EnableDescription();
  count.SetDescription("Number of profiles");
  // Read-only needs no enabling step.
  count.SetReadOnly(true);
  EXPECT_EQ(count.Min(), 0);
  EXPECT_EQ(count.Max(), 100);
  // Minimum() answers the limit as a Variant of the member's own type, int32 here.
  EXPECT_EQ(count.Minimum(), Variant(int32_t{0}));
  EXPECT_EQ(count.Maximum(), Variant(int32_t{100}));
  EXPECT_EQ(count.Units(), "mm");
  EXPECT_EQ(count.Description(), "Number of profiles");
  EXPECT_TRUE(count.ReadOnly());
  EXPECT_EQ(count.Get(), 20); // limits never move the value
}

TEST(TlApi_ParamsAttributes, UsedStartsTrueAndSetUsedEnablesIt) {
  Value<bool> flag;
  // Before anything is enabled, Used() already reads true.
  EXPECT_FALSE(flag.UsedEnabled());
  EXPECT_TRUE(flag.Used());

  flag.EnableUsed(true);
  EXPECT_TRUE(flag.UsedEnabled());
  EXPECT_TRUE(flag.Used());
  flag.SetUsed(false);
  EXPECT_FALSE(flag.Used());
  flag.EnableUsed(); // enabling again keeps the flag
  EXPECT_FALSE(flag.Used());

  Value<bool> other;
  // SetUsed enables the attribute itself when visibility is not enabled.
  other.SetUsed(false);
  EXPECT_TRUE(other.UsedEnabled());
  EXPECT_FALSE(other.Used());

  // EnableUsed(false) drops both the attribute and its flag, so Used() reads true again.
  other.EnableUsed(false);
  EXPECT_FALSE(other.UsedEnabled());
  EXPECT_TRUE(other.Used());
  // Without the attribute, visibility is free to take over.
  other.EnableVisibility();
  EXPECT_TL_THROW(other.SetUsed(true), zERROR_PARAMETER, "cannot enable used");
}

TEST(TlApi_ParamsAttributes, UpdateVisibilityIfSetsAndClearsOneTypeAtATime) {
  Group group;
  group.EnableVisibility(true);
  EXPECT_TRUE(group.VisibilityEnabled());
  // Visibility is enabled but no type is added yet, so the group is shown.
  EXPECT_TRUE(group.IsShown());

  struct Step {
    bool condition;
    VisibilityType type;
    uint32_t visibility;
    bool shown;
  };
  // Trace of the steps: HIDDEN sets bit 1, and setting it again changes nothing. ADVANCED adds 2,
  // giving 3. A false HIDDEN clears bit 1, leaving 2. A false DEBUG clears a bit that was never
  // set. A false ADVANCED leaves 0, and the group is shown again. Any set bit hides it.
  const Step steps[] = {
      {true, HIDDEN, 1, false},   {true, HIDDEN, 1, false},     {true, ADVANCED, 3, false},
      {false, HIDDEN, 2, false},  {false, DEBUG, 2, false},     {false, ADVANCED, 0, true},
      {true, DEPRECATED, 16, false}, {false, DEPRECATED, 0, true},
  };
  int index = 0;
  for (const Step& step : steps) {
    SCOPED_TRACE(index++);
    group.UpdateVisibilityIf(step.condition, step.type);
    EXPECT_EQ(group.Visibility(), step.visibility);
    EXPECT_EQ(group.IsShown(), step.shown);
  }

  group.AddVisibility(HIDDEN);
  EXPECT_FALSE(group.IsShown());
  group.EnableVisibility(false); // the attribute goes with its types
  EXPECT_TRUE(group.IsShown());
  EXPECT_EQ(group.Visibility(), 0u);
}

TEST(TlApi_ParamsAttributes, VisibilityTypesHaveTheHostsNamesAndBits) {
  struct Row {
    VisibilityType type;
    uint32_t bit;
    const char* name;
  };
  const Row rows[] = {{HIDDEN, 1, "HIDDEN"},         {ADVANCED, 2, "ADVANCED"},     {EXPERIMENTAL, 4, "EXPERIMENTAL"},
                      {DEBUG, 8, "DEBUG"},           {DEPRECATED, 16, "DEPRECATED"}, {INTERNAL, 32, "INTERNAL"}};
  for (const Row& row : rows) {
    // Each type's enumerator value is its own bit.
    EXPECT_EQ(static_cast<uint32_t>(row.type), row.bit);
    EXPECT_STREQ(VisibilityTypeName(row.type), row.name);
  }
  // 64 is not one of the six bits, so it has no name.
  EXPECT_STREQ(VisibilityTypeName(static_cast<VisibilityType>(64)), "");
  Value<int32_t> value;
  // 3 combines two bits and is no single type; with no name to show, the message gives the number.
  EXPECT_TL_THROW(value.AddVisibility(static_cast<VisibilityType>(3)), zERROR_PARAMETER,
                  "cannot add visibility type 3.");
}

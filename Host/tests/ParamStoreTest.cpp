// Parameter values by key path: what is accepted, what is refused and why, and that a refusal
// changes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <host/HostTestSupport.h>
#include "ParamStore.h"

using namespace TlPryx;
using TlPryxTest::HostErrorText;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Stored as int32_t values 0 and 1; refusal messages list the choices by those numbers, as in "0
// 'Off', 1 'On'".
enum class Mode : int32_t { Off = 0, On = 1 };

// A nested group, so its leaf is reached through the path "geometry/width" rather than "width".
struct Geometry : Tl::Params::Group {
  Geometry() : Tl::Params::Group("Geometry") { AddMember(width, "width", "Width"); }
  Tl::Params::Value<int64_t> width{4};
};

// The root tree: one leaf of each accepted kind, plus a bounded integer, an enum, a nested group
// and a read-only value.
struct Params : Tl::Params::Group {
  Params() : Tl::Params::Group("Params") {
    AddMember(flag, "flag", "Flag");
    AddMember(count, "count", "Count");
    // Bounds are 0 and 10 inclusive: the cases below expect 10 to be applied, while 11 and -1 are
    // refused.
    count.EnableMinimum();
    count.SetMinimum(0);
    count.EnableMaximum();
    count.SetMaximum(10);
    AddMember(ratio, "ratio", "Ratio");
    AddMember(name, "name", "Name");
    AddMember(mode, "mode", "Mode");
    mode.AddOption(Mode::Off, "Off");
    mode.AddOption(Mode::On, "On");
    AddMember(geometry, "geometry", "Geometry");
    AddMember(fixed, "fixed", "Fixed");
    // Marked read-only after registration, so Apply on "fixed" is expected to fail with "'fixed'
    // is read-only".
    fixed.SetReadOnly(true);
  }
  Tl::Params::Value<bool> flag{false};
  Tl::Params::Value<int32_t> count{3};
  Tl::Params::Value<double> ratio{0.5};
  Tl::Params::Value<std::string> name{"start"};
  Tl::Params::Enum<Mode> mode{Mode::Off};
  Geometry geometry;
  Tl::Params::Value<int32_t> fixed{7};
};

// Every value of the tree as text, to see that a refusal changed nothing.
std::string Snapshot(const Params& p) {
  // Each leaf is joined with "|", so a change to any one of them makes the strings differ; mode is
  // cast to int because std::to_string takes no enum.
  return std::to_string(p.flag.Get()) + "|" + std::to_string(p.count.Get()) + "|" + std::to_string(p.ratio.Get()) +
         "|" + p.name.Get() + "|" + std::to_string(static_cast<int>(p.mode.Get())) + "|" +
         std::to_string(p.geometry.width.Get()) + "|" + std::to_string(p.fixed.Get());
}

} // namespace

TEST(TlPryx_ParamStore, IndexesLeavesByKeyPath) {
  Params params;
  ParamStore store(params);
  // The order follows the AddMember calls, with the group's leaf placed where the group was
  // registered and the group itself left out.
  EXPECT_THAT(store.Paths(), ElementsAre("flag", "count", "ratio", "name", "mode", "geometry/width", "fixed"));
  // Compares addresses, so Find must hand back the registered member itself.
  EXPECT_EQ(&store.Find("geometry/width"), &params.geometry.width);
}

TEST(TlPryx_ParamStore, AppliesValuesOfEachKind) {
  Params params;
  ParamStore store(params);
  store.Apply("flag", Json(true));
  store.Apply("count", Json(10));
  store.Apply("ratio", Json(2)); // an integer is a number too
  store.Apply("name", Json("end"));
  store.Apply("mode", Json("On"));
  // width is int64_t, so a negative value is accepted.
  store.Apply("geometry/width", Json(-3));
  EXPECT_TRUE(params.flag.Get());
  EXPECT_EQ(params.count.Get(), 10);
  EXPECT_DOUBLE_EQ(params.ratio.Get(), 2.0);
  EXPECT_EQ(params.name.Get(), "end");
  EXPECT_EQ(params.mode.Get(), Mode::On);
  EXPECT_EQ(params.geometry.width.Get(), -3);
  store.Apply("mode", Json(0)); // an option's value works as well as its text
  EXPECT_EQ(params.mode.Get(), Mode::Off);
}

TEST(TlPryx_ParamStore, RefusalsNameThePathAndChangeNothing) {
  struct Case {
    const char* path;
    Json value;
    const char* message;
  };
  // Each message is matched as a substring and often starts after the opening quote. 5000000000 is
  // an integer above int32_t's maximum of 2147483647, so it is refused for range rather than kind.
  const Case cases[] = {
      {"nope", Json(1), "unknown parameter 'nope'"},
      {"geometry/nope", Json(1), "unknown parameter 'geometry/nope'"},
      {"geometry", Json(1), "'geometry' is a group"},
      {"count", Json(11), "count' = 11: Parameter 'count' refused"},
      {"count", Json(-1), "minimum"},
      {"count", Json(2.5), "integer"},
      {"count", Json("5"), "integer"},
      {"count", Json(5000000000LL), "range"},
      {"flag", Json(1), "flag' = 1: Parameter 'flag' refused"},
      {"ratio", Json("x"), "number"},
      {"name", Json(3), "name' = 3: Parameter 'name' refused"},
      {"mode", Json("Sideways"), "'Sideways' is not an option"},
      {"mode", Json(2), "2 is not an option. (the choices: 0 'Off', 1 'On')"},
      {"mode", Json(true), "mode' = true: Parameter 'mode' refused"},
      {"ratio", Json(nullptr), "must be true/false, a number or a text"},
      {"ratio", Json::array({1, 2}), "must be true/false, a number or a text"},
      {"count", Json(18446744073709551615ULL), "too large"},
      {"fixed", Json(8), "'fixed' is read-only"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + " = " + c.value.dump());
    // A fresh tree for each case, so one case's outcome cannot leak into the next, and the
    // snapshot holds the defaults.
    Params params;
    const std::string before = Snapshot(params);
    // The lambda builds a temporary ParamStore and calls Apply; the text HostErrorText returns is
    // what gets matched.
    EXPECT_THAT(HostErrorText([&] { ParamStore(params).Apply(c.path, c.value); }), HasSubstr(c.message));
    // Equal snapshots after the refusal mean no leaf was written, not even part of the way.
    EXPECT_EQ(Snapshot(params), before);
  }
}

// A refused value is quoted in part, however large or deep: a value 100 000 levels deep was printed
// recursively (a crash), and a wide one whole.
TEST(TlPryx_ParamStore, RefusedValuesAreQuotedInALine) {
  // Built by moving the inner array into a new outer one on each pass, so building 100000 levels
  // needs neither recursion nor copies.
  Json deep = Json::array();
  for (int i = 0; i < 100000; ++i) {
    Json outer = Json::array();
    outer.push_back(std::move(deep));
    deep = std::move(outer);
  }
  Json wide = Json::array();
  // A full dump of these 20000 elements would be far longer than the 300-character limit checked
  // below.
  for (int i = 0; i < 20000; ++i) wide.push_back(i);
  Json object = Json::object();
  for (int i = 0; i < 1000; ++i) object["member" + std::to_string(i)] = i;
  struct Case {
    const char* name;
    const char* path;
    const Json* value;
    std::string start; // how the quoted value begins
  };
  const Json text(std::string(100000, 't'));
  // Every value is refused for its kind by ratio or count, so only how it is quoted is under test.
  const Case cases[] = {
      {"deep list", "ratio", &deep, "not [[[["},
      {"wide list", "ratio", &wide, "not [0,1,2,"},
      {"wide object", "ratio", &object, "not {\"member0\":0,"},
      {"long text for a number", "count", &text, "count' = \"tttt"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Params params;
    // The value is held by pointer in the case table, so the large trees are not copied into it.
    const std::string message = HostErrorText([&] { ParamStore(params).Apply(c.path, *c.value); });
    EXPECT_THAT(message, HasSubstr(c.start));
    EXPECT_THAT(message, HasSubstr("..."));
    // The whole message, path and reason included, must stay under 300 characters however large
    // the value.
    EXPECT_LT(message.size(), 300u);
  }
}

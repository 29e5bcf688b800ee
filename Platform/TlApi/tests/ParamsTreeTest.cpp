// Registration of members, key paths, visiting order and the lifetime of the links between members.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>

#include "SampleParams.h"

using namespace Tl::Params;
using TlApiTest::RootParams;

TEST(TlApi_ParamsTree, SortOrdersGrowBy100PerGroupAndTitlesFallBackToKeys) {
  RootParams root;
  struct Row {
    const ParamsBase* member;
    const char* key;
    const char* title;
    int sortOrder;
    const Group* parent;
  };
  // Orders restart at 100 inside filter, so they are unique only among siblings.
  const Row rows[] = {
      {&root.count, "count", "Count", 100, &root},
      {&root.filter, "filter", "Filter", 200, &root},
      {&root.enabled, "enabled", "Enabled", 300, &root},
      {&root.name, "name", "Name", 400, &root},
      {&root.filter.gain, "gain", "Gain", 100, &root.filter},
      {&root.filter.mode, "mode", "Mode", 200, &root.filter},
      {&root.filter.window, "window", "window", 300, &root.filter}, // empty title: the key
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.key);
    EXPECT_EQ(row.member->Key(), row.key);
    EXPECT_EQ(row.member->Title(), row.title);
    EXPECT_EQ(row.member->SortOrder(), row.sortOrder);
    EXPECT_EQ(row.member->Parent(), row.parent);
  }
  EXPECT_EQ(root.Parent(), nullptr);
  ASSERT_EQ(root.Members().size(), 4u);
  // Members() keeps registration order, so filter comes second.
  EXPECT_EQ(root.Members()[1], &root.filter);
}

TEST(TlApi_ParamsTree, RelabellingKeepsKeyPlaceAndValue) {
  RootParams root;
  root.filter.gain.Set(2.5);
  root.filter.gain.SetTitle("Amplification");
  EXPECT_EQ(root.filter.gain.Title(), "Amplification");
  EXPECT_EQ(root.filter.gain.Key(), "gain");
  EXPECT_EQ(root.filter.gain.SortOrder(), 100);
  // Retitling changes neither the key nor the path that finds the member.
  EXPECT_EQ(root.FindPath("filter/gain"), &root.filter.gain);
  EXPECT_EQ(root.filter.gain.Get(), 2.5);
  root.filter.gain.SetTitle(""); // like registration: an empty label shows the key
  EXPECT_EQ(root.filter.gain.Title(), "gain");
}

TEST(TlApi_ParamsTree, TheSameKeyInDifferentGroupsIsAllowed) {
  Group root;
  Group sub;
  Value<int32_t> top{50};
  Value<int32_t> inner{10};
  root.AddMember(sub, "Preprocessing", "Preprocessing");
  root.AddMember(top, "EmptyProfileCount", "Empty Profile Count");
  sub.AddMember(inner, "EmptyProfileCount", "Empty Profile Count");
  // A one-key path looks only at the root's direct members, so the nested member with the same key
  // is not matched.
  EXPECT_EQ(root.FindPath("EmptyProfileCount"), &top);
  EXPECT_EQ(root.FindPath("Preprocessing/EmptyProfileCount"), &inner);
}

TEST(TlApi_ParamsTree, RefusedRegistrationsThrowAndChangeNothing) {
  RootParams root;
  Group other;
  Value<double> loose;
  Value<double> owned;
  other.AddMember(owned, "owned", "Owned");

  struct Case {
    const char* name;
    ParamsBase* member;
    Group* group;
    std::string key;
    const char* text;
  };
  const Case cases[] = {
      {"duplicate key in root", &loose, &root, "count", "Duplicate key 'count' in the root group."},
      {"duplicate key in sub-group", &loose, &root.filter, "gain", "Duplicate key 'gain' in group 'filter'."},
      {"empty key", &loose, &root, "", "Cannot add a member with an empty key."},
      {"path separator", &loose, &root, "a/b", "Key 'a/b' holds '/', which separates the keys of a path."},
      {"member of another group", &owned, &root, "owned",
       "Member 'owned' already belongs to a group, cannot add it as 'owned'."},
      {"group below itself", &root, &root.filter, "root", "Cannot add group 'root' below itself."},
      {"group into itself", &other, &other, "self", "Cannot add group 'self' below itself."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Recorded before the call so each refusal can be shown to leave members, parent and key
    // untouched.
    const size_t before = c.group->Members().size();
    const Group* parentBefore = c.member->Parent();
    const std::string keyBefore = c.member->Key();
    const auto error = Tl::Testing::CatchTlException([&] { c.group->AddMember(*c.member, c.key, "Title"); });
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->Status(), zERROR_PARAMETER);
    EXPECT_EQ(error->Text(), c.text);
    EXPECT_EQ(error->Origin(), "Tl::Params::Group::AddMember");
    EXPECT_EQ(c.group->Members().size(), before);
    EXPECT_EQ(c.member->Parent(), parentBefore);
    EXPECT_EQ(c.member->Key(), keyBefore);
  }
}

TEST(TlApi_ParamsTree, FindPathWalksKeysThroughGroupsOnly) {
  RootParams root;
  struct Case {
    const char* path;
    const ParamsBase* expected;
  };
  const Case cases[] = {
      {"count", &root.count},
      {"filter", &root.filter},
      {"filter/gain", &root.filter.gain},
      {"filter/window", &root.filter.window},
      {"", nullptr},
      {"gain", nullptr},            // only below its own group
      {"filter/", nullptr},
      {"/count", nullptr},
      {"filter//gain", nullptr},
      {"count/gain", nullptr},      // count is no group
      {"filter/missing", nullptr},
      {"filter/gain/x", nullptr},
      {"Count", nullptr},           // keys, not titles, and case matters
  };
  // Empty segments (leading, trailing or doubled slashes) fail, and so does any path that
  // continues through a value.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(root.FindPath(c.path), c.expected);
  }
  EXPECT_EQ(root.filter.FindPath("gain"), &root.filter.gain);
  // FindMember takes one key and searches direct members only.
  EXPECT_EQ(root.FindMember("filter"), &root.filter);
  EXPECT_EQ(root.FindMember("gain"), nullptr);
}

TEST(TlApi_ParamsTree, MemberPathIsTheKeyPathFromTheRoot) {
  RootParams root;
  Value<int32_t> loose;
  // The root's own key is left out of the path.
  EXPECT_EQ(detail::MemberPath(root.filter.gain), "filter/gain");
  EXPECT_EQ(detail::MemberPath(root.count), "count");
  // Neither member has a parent, so each answers its own key, unset here.
  EXPECT_EQ(detail::MemberPath(root), "");
  EXPECT_EQ(detail::MemberPath(loose), "");
}

namespace {

struct Recorder : Visitor {
  std::vector<std::string> events;
  std::string skip;
  bool EnterGroup(Group&, const std::string& path) override {
    events.push_back("enter " + path);
    // Returning false refuses entry to the group named in skip.
    return path != skip;
  }
  void LeaveGroup(Group&, const std::string& path) override { events.push_back("leave " + path); }
  void VisitValue(ParamsBase& member, const std::string& path) override {
    // The sort order is recorded so that the visiting order can be checked against it.
    events.push_back(path + " " + std::to_string(member.SortOrder()));
  }
};

struct ConstRecorder : ConstVisitor {
  std::vector<std::string> events;
  bool EnterGroup(const Group& group, const std::string& path) override {
    // Titles are recorded to show the const walk reaches the same members, with the same fallback
    // to the key.
    events.push_back("enter " + path + " " + group.Title());
    return true;
  }
  void LeaveGroup(const Group&, const std::string& path) override { events.push_back("leave " + path); }
  void VisitValue(const ParamsBase& member, const std::string& path) override {
    events.push_back(path + " " + member.Title());
  }
};

} // namespace

TEST(TlApi_ParamsTree, VisitorsSeeMembersInSortOrderWithKeyPaths) {
  RootParams root;
  Recorder recorder;
  root.Accept(recorder);
  // Values and groups interleave by sort order: filter (200) sits between count (100) and enabled
  // (300), and its members come between its enter and leave.
  EXPECT_EQ(recorder.events,
            (std::vector<std::string>{"count 100", "enter filter", "filter/gain 100", "filter/mode 200",
                                      "filter/window 300", "leave filter", "enabled 300", "name 400"}));

  ConstRecorder constRecorder;
  static_cast<const RootParams&>(root).Accept(constRecorder);
  EXPECT_EQ(constRecorder.events,
            (std::vector<std::string>{"count Count", "enter filter Filter", "filter/gain Gain", "filter/mode Mode",
                                      "filter/window window", "leave filter", "enabled Enabled", "name Name"}));

  // Paths are relative to the visited group.
  Recorder inner;
  // The visited group is not entered itself, and its members' paths have no "filter/" prefix.
  root.filter.Accept(inner);
  EXPECT_EQ(inner.events, (std::vector<std::string>{"gain 100", "mode 200", "window 300"}));
}

TEST(TlApi_ParamsTree, AGroupRefusedOnEntryIsSkippedWithoutLeave) {
  RootParams root;
  Recorder recorder;
  recorder.skip = "filter";
  root.Accept(recorder);
  // A refused group yields no member events and no leave event.
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"count 100", "enter filter", "enabled 300", "name 400"}));
}

TEST(TlApi_ParamsTree, ADestroyedMemberLeavesItsGroup) {
  Group group;
  auto first = std::make_unique<Value<int32_t>>(1);
  Value<int32_t> second{2};
  group.AddMember(*first, "first", "First");
  group.AddMember(second, "second", "Second");
  // Destroying the member removes it from its group.
  first.reset();
  ASSERT_EQ(group.Members().size(), 1u);
  EXPECT_EQ(group.FindPath("first"), nullptr);
  // Orders stay unique after a removal.
  Value<int32_t> third{3};
  group.AddMember(third, "third", "Third");
  // third gets 300, above second's 200, so orders stay unique.
  EXPECT_EQ(third.SortOrder(), 300);
  Recorder recorder;
  group.Accept(recorder);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"second 200", "third 300"}));
}

TEST(TlApi_ParamsTree, ADestroyedGroupLetsItsMembersGo) {
  Value<int32_t> member{1};
  Value<int32_t> nested{2};
  {
    Group outer;
    auto inner = std::make_unique<Group>();
    outer.AddMember(*inner, "inner", "Inner");
    inner->AddMember(nested, "nested", "Nested");
    outer.AddMember(member, "member", "Member");
    inner.reset(); // a sub-group destroyed before its parent and its own members
    // The sub-group's destruction released its member.
    EXPECT_EQ(nested.Parent(), nullptr);
    EXPECT_EQ(outer.FindPath("inner"), nullptr);
  }
  // The outer group's destruction at the end of the scope released this member.
  EXPECT_EQ(member.Parent(), nullptr);
  // Free again: it can join another group.
  Group again;
  again.AddMember(member, "member", "Member");
  EXPECT_EQ(again.FindPath("member"), &member);
}

/*
 * Checks InputSet by the reference counts of real measurement messages. Each item takes a share of
 * each of its messages, and a borrowed handle adds none. Refilling or releasing a set drops the
 * shares of items it no longer counts.
 */
#include <gtest/gtest.h>
#include <pipe/Messages.h>
#include <tl/TlTestSupport.h>
#include <Tl/Object.h>
#include <TlPipe/InputSet.h>
#include <TlVision/TlVision.h>

namespace {

using TlPipe::Tools::InputSet;
using TlPipe::Tools::MessageInput;

using PipeTest::Measurement;

TEST(TlPipe_InputSet, ItemsShareTheMessages) {
  Tl::Object a = Measurement(1), b = Measurement(2);
  MessageInput inputs[] = {{"First", {a, b}}, {"Empty", {}}};
  InputSet set(inputs, 2);
  // Three references: the test's, the copy in the MessageInput's vector, and the set item's share.
  EXPECT_EQ(zObject_RefCount(a.Get()), 3) << "ours, the input's and the set's";
  ASSERT_EQ(set.Count(), 2u);
  EXPECT_EQ(set.At(0).MessageCount(), 2u);
  EXPECT_EQ(set.At(0).Message(true), a.Get());
  EXPECT_EQ(set.At(0).MessageAt(1, true), b.Get());
  EXPECT_EQ(set.At(0).MessageAt(2, true), nullptr);
  EXPECT_EQ(set.At(1).Message(true), nullptr);
  EXPECT_TL_THROW(set.At(2), zERROR_RANGE, "");
  EXPECT_EQ(set.FindByName("Empty"), &set.At(1));
  EXPECT_EQ(set.FindByName("None"), nullptr);
}

TEST(TlPipe_InputSet, UnborrowedMessageIsTheCallersReference) {
  Tl::Object a = Measurement(1);
  MessageInput input{"In", {a}};
  InputSet set(&input, 1);
  const int before = zObject_RefCount(a.Get());
  // Message(false) returns a new share that `mine` takes over, raising the count by one; the
  // borrowed call below adds nothing.
  Tl::Object mine(set.At(0).Message(false));
  EXPECT_EQ(zObject_RefCount(a.Get()), before + 1);
  set.At(0).Message(true);
  EXPECT_EQ(zObject_RefCount(a.Get()), before + 1) << "a borrowed handle adds no reference";
}

// A set refilled in place holds exactly the latest inputs, and lets go of the messages it held.
TEST(TlPipe_InputSet, AssignRefillsAndReleaseLetsGo) {
  Tl::Object a = Measurement(1), b = Measurement(2), c = Measurement(3);
  MessageInput two[] = {{"First", {a, b}}, {"Second", {c}}};
  MessageInput one[] = {{"Only", {c}}};
  InputSet set(two, 2);
  set.Assign(one, 1);
  ASSERT_EQ(set.Count(), 1u);
  EXPECT_EQ(set.At(0).Name(), "Only");
  EXPECT_EQ(set.At(0).MessageCount(), 1u);
  // a was only in "First", and item 0 now holds c, so a is back to the test's and two[0]'s
  // references.
  EXPECT_EQ(zObject_RefCount(a.Get()), 2) << "the items of the larger set let go of their messages";
  EXPECT_EQ(set.FindByName("Second"), nullptr) << "an item kept for reuse is not part of the set";
  EXPECT_TL_THROW(set.At(1), zERROR_RANGE, "");
  set.Assign(two, 2);
  ASSERT_EQ(set.Count(), 2u);
  EXPECT_EQ(set.At(1).Name(), "Second");
  EXPECT_EQ(set.At(0).MessageAt(1, true), b.Get());
  set.Release();
  EXPECT_EQ(set.Count(), 0u);
  // After Release only the test's and two[0]'s references remain.
  for (const Tl::Object* m : {&a, &b}) EXPECT_EQ(zObject_RefCount(m->Get()), 2) << "ours and the input's";
  EXPECT_TL_THROW(set.Assign(nullptr, 1), zERROR_PARAMETER, "");
}

} // namespace

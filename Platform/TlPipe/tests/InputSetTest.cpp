#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <Tl/Object.h>
#include <TlPipe/InputSet.h>
#include <TlVision/TlVision.h>

namespace {

using TlPipe::Tools::InputSet;
using TlPipe::Tools::MessageInput;

Tl::Object Measurement(double v) {
  Tl::Object m;
  EXPECT_EQ(TvMeasurementMsg_Construct(m.Out(), v, 1, nullptr), zOK);
  return m;
}

TEST(TlPipe_InputSet, ItemsShareTheMessages) {
  Tl::Object a = Measurement(1), b = Measurement(2);
  MessageInput inputs[] = {{"First", {a, b}}, {"Empty", {}}};
  InputSet set(inputs, 2);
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
  Tl::Object mine(set.At(0).Message(false));
  EXPECT_EQ(zObject_RefCount(a.Get()), before + 1);
  set.At(0).Message(true);
  EXPECT_EQ(zObject_RefCount(a.Get()), before + 1) << "a borrowed handle adds no reference";
}

} // namespace

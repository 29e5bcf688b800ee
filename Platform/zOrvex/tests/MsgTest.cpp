/*
 * Tests of the message record: a fresh record reports its kind and an empty list, a profile added
 * to the list becomes the record's and is released when the record is destroyed, and null or
 * foreign handles are refused.
 */
#include <gtest/gtest.h>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>
#include <zOrvex/zMsg.h>

namespace {

TEST(zOrvex_Msg, RecordOwnsItsProfiles) {
  Tl::Object msg;
  ASSERT_EQ(zMsg_Construct(msg.Out(), nullptr), zOK);
  EXPECT_TRUE(zMsg_Is(msg.Get()));
  EXPECT_EQ(zObject_Kind(msg.Get()), zKIND_MSG);
  zArrayList data = zMsg_Data(msg.Get());
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(zArrayList_Count(data), 0u);

  zObject profile = nullptr;
  ASSERT_EQ(TvProfileMsg_Construct(&profile, 2, 0, nullptr), zOK);
  // The watcher holds a second reference, so the record's release shows as the count falling from
  // 2 to 1.
  Tl::Object watcher = Tl::Object::Share(profile);
  ASSERT_EQ(zArrayList_Add(data, &profile), zOK); // the record takes the reference over
  ASSERT_EQ(zArrayList_Count(data), 1u);
  EXPECT_TRUE(TvProfileMsg_Is(*static_cast<zObject*>(zArrayList_At(data, 0))));
  EXPECT_EQ(zObject_RefCount(watcher.Get()), 2);
  msg.Reset();
  EXPECT_EQ(zObject_RefCount(watcher.Get()), 1) << "destroying the record releases its items";
}

TEST(zOrvex_Msg, NullAndOtherKinds) {
  Tl::Object profile;
  ASSERT_EQ(TvProfileMsg_Construct(profile.Out(), 1, 0, nullptr), zOK);
  EXPECT_FALSE(zMsg_Is(nullptr));
  EXPECT_FALSE(zMsg_Is(profile.Get()));
  EXPECT_EQ(zMsg_Data(nullptr), nullptr);
  EXPECT_EQ(zMsg_Data(profile.Get()), nullptr);
  EXPECT_EQ(zMsg_Construct(nullptr, nullptr), zERROR_PARAMETER);
}

} // namespace

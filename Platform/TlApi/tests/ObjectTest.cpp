// Tl::Object: one owned reference per handle object, whatever is copied, moved or reset.
#include <utility>

#include <gtest/gtest.h>
#include <Tl/Object.h>
#include <zApi/zString.h>

using Tl::Object;

TEST(TlApi_Object, CopiesShareAndMovesTransferOneReference) {
  Object text;
  EXPECT_FALSE(text);
  ASSERT_EQ(zString_Construct(text.Out(), "profile", nullptr), zOK);
  ASSERT_TRUE(text);
  const zObject handle = text.Get();
  EXPECT_EQ(zObject_RefCount(handle), 1);
  {
    const Object copy(text);
    EXPECT_EQ(copy.Get(), handle);
    EXPECT_EQ(zObject_RefCount(handle), 2);
    Object moved(std::move(text));
    EXPECT_FALSE(text);
    EXPECT_EQ(zObject_RefCount(handle), 2);
    text = moved; // copy assignment
    EXPECT_EQ(zObject_RefCount(handle), 3);
    const Object shared = Object::Share(handle);
    EXPECT_EQ(zObject_RefCount(handle), 4);
    EXPECT_STREQ(zString_Text(shared.Get()), "profile");
  }
  EXPECT_EQ(zObject_RefCount(handle), 1);

  const zObject released = text.Release();
  EXPECT_FALSE(text);
  EXPECT_EQ(zObject_RefCount(released), 1);
  text.Reset(released); // takes the reference back
  EXPECT_EQ(zObject_RefCount(handle), 1);

  Object other;
  ASSERT_EQ(zString_Construct(other.Out(), "other", nullptr), zOK);
  const zObject otherHandle = other.Get();
  other.Swap(text);
  EXPECT_EQ(other.Get(), handle);
  EXPECT_EQ(text.Get(), otherHandle);
  // Out() drops the reference it held before handing out the slot.
  ASSERT_EQ(zString_Construct(other.Out(), "again", nullptr), zOK);
  EXPECT_STREQ(zString_Text(other.Get()), "again");
  text.Reset();
  EXPECT_FALSE(text);
}

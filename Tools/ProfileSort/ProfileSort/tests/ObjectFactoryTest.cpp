/*
 * Tests of ObjectFactory, which holds a column and row count and, through Check, makes sure a
 * handle holds a container of the requested kind and item type with those sizes. The tests show
 * that Check returns true when it put a new object in the handle and false when it kept the
 * existing one. An existing object's contents are checked to survive when it is kept, and a new
 * object is checked to start zeroed. The tests also cover rejected dimensions, per-call size
 * overrides, unsupported kinds, and releasing the objects held in an array's slots.
 */
#include "ObjectFactory.h"

#include <vector>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <zApi/zArray.h>

namespace {

using Nd::Tools::ObjectFactory;

ObjectFactory Factory(uint64_t columns, uint64_t rows) {
  ObjectFactory factory;
  // Check reads the sizes stored here.
  factory.SetDimension(columns, rows);
  return factory;
}

TEST(ProfileSort_ObjectFactory, MissingDimensionThrowsAndKeepsThePreviousOnes) {
  ObjectFactory factory = Factory(437, 100);
  // A missing dimension throws zFAIL and leaves both stored dimensions as they were.
  EXPECT_TL_THROW(factory.SetDimension(1000, ObjectFactory::kMissing), zFAIL, "");
  EXPECT_TL_THROW(factory.SetDimension(ObjectFactory::kMissing, 5), zFAIL, "");
  EXPECT_EQ(factory.Columns(), 437u);
  EXPECT_EQ(factory.Rows(), 100u);
}

TEST(ProfileSort_ObjectFactory, ReusesWhatFitsAndRecreatesTheRest) {
  struct Case {
    const char* name;
    zObjectKind kind;
    zType (*type)();
    uint64_t firstColumns, firstRows;   // factory dimensions at creation
    uint64_t secondColumns, secondRows; // factory dimensions at the second check
    bool recreated;
  };
  // A two-dimensional array must match both sizes to be kept, a one-dimensional array only the
  // columns, and an array list is kept at any size.
  const std::vector<Case> cases = {
      {"array2 same size", zKIND_ARRAY2, z16s_Type, 437, 100, 437, 100, false},
      {"array2 one more row", zKIND_ARRAY2, z16s_Type, 437, 100, 437, 101, true},
      {"array2 other columns", zKIND_ARRAY2, z16s_Type, 437, 100, 438, 100, true},
      {"array1 same columns, other rows", zKIND_ARRAY1, z16s_Type, 437, 100, 437, 5, false},
      {"array1 other columns", zKIND_ARRAY1, z16s_Type, 437, 100, 436, 100, true},
      {"list any size", zKIND_ARRAYLIST, zPoint3d32f_Type, 437, 100, 3, 9, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Tl::Object handle;
    EXPECT_TRUE(Factory(c.firstColumns, c.firstRows).Check(handle, c.kind, c.type()));
    ASSERT_TRUE(handle);
    const zObject first = handle.Get();
    if (c.kind == zKIND_ARRAYLIST) {
      const zPoint3d32f point{1, 2, 3};
      // The marker written here shows whether the next Check kept the object and its contents.
      ASSERT_EQ(zArrayList_Add(first, &point), zOK);
    } else {
      auto* data = static_cast<z16s*>(c.kind == zKIND_ARRAY1 ? zArray1_Data(first) : zArray2_Data(first));
      data[0] = 77;
    }
    const bool recreated = Factory(c.secondColumns, c.secondRows).Check(handle, c.kind, c.type());
    EXPECT_EQ(recreated, c.recreated);
    if (!recreated) {
      EXPECT_EQ(handle.Get(), first);
      if (c.kind == zKIND_ARRAYLIST) {
        EXPECT_EQ(zArrayList_Count(handle.Get()), 1u);
      } else {
        EXPECT_EQ(static_cast<z16s*>(c.kind == zKIND_ARRAY1 ? zArray1_Data(first) : zArray2_Data(first))[0], 77);
      }
    } else if (c.kind == zKIND_ARRAY2) {
      EXPECT_EQ(zArray2_Length(handle.Get(), 0), c.secondRows);
      EXPECT_EQ(zArray2_Length(handle.Get(), 1), c.secondColumns);
      // A newly made array starts zeroed, so the old value 77 is gone.
      EXPECT_EQ(static_cast<z16s*>(zArray2_Data(handle.Get()))[0], 0); // zeroed
    } else {
      EXPECT_EQ(zArray1_Count(handle.Get()), c.secondColumns);
      EXPECT_EQ(static_cast<z16s*>(zArray1_Data(handle.Get()))[0], 0);
    }
  }
}

TEST(ProfileSort_ObjectFactory, OverridesReplaceTheFactoryDimensions) {
  const ObjectFactory factory = Factory(437, 100);
  Tl::Object handle;
  // kMissing as the column override keeps the factory's 437 columns, while the rows become 103.
  EXPECT_TRUE(factory.Check(handle, zKIND_ARRAY2, z16s_Type(), ObjectFactory::kMissing, 103));
  EXPECT_EQ(zArray2_Rows(handle.Get()), 103u);
  EXPECT_EQ(zArray2_Cols(handle.Get()), 437u);
  // The same override now finds a fitting object. Without overrides, 103 rows no longer match 100,
  // so a new object is made.
  EXPECT_FALSE(factory.Check(handle, zKIND_ARRAY2, z16s_Type(), ObjectFactory::kMissing, 103));
  EXPECT_TRUE(factory.Check(handle, zKIND_ARRAY2, z16s_Type()));
  EXPECT_EQ(zArray2_Rows(handle.Get()), 100u);
}

TEST(ProfileSort_ObjectFactory, ObjectOfAnotherKindOrItemTypeIsNeverReused) {
  const ObjectFactory factory = Factory(10, 4);
  Tl::Object handle;
  factory.Check(handle, zKIND_ARRAY1, z16s_Type());
  // A different item type or kind always gives a new object; the new list's capacity is the
  // factory's 10 columns.
  EXPECT_TRUE(factory.Check(handle, zKIND_ARRAY1, z8s_Type()));
  EXPECT_EQ(zArray1_ItemType(handle.Get()), z8s_Type());
  EXPECT_TRUE(factory.Check(handle, zKIND_ARRAYLIST, z8s_Type()));
  EXPECT_EQ(zObject_Kind(handle.Get()), zKIND_ARRAYLIST);
  EXPECT_EQ(zArrayList_Capacity(handle.Get()), 10u);
}

TEST(ProfileSort_ObjectFactory, UnsupportedContainerThrowsAndLeavesTheHandle) {
  const ObjectFactory factory = Factory(10, 4);
  Tl::Object handle;
  factory.Check(handle, zKIND_ARRAY1, z16s_Type());
  const zObject before = handle.Get();
  // Unsupported kinds throw zERROR_UNSUPPORTED and leave the handle as it was, whether it held an
  // object or was empty.
  EXPECT_TL_THROW(factory.Check(handle, zKIND_STRING, z16s_Type()), zERROR_UNSUPPORTED, "");
  EXPECT_EQ(handle.Get(), before);
  Tl::Object empty;
  EXPECT_TL_THROW(factory.Check(empty, zKIND_MSG, z16s_Type()), zERROR_UNSUPPORTED, "");
  EXPECT_FALSE(empty);
}

TEST(ProfileSort_ObjectFactory, DestroyItemsReleasesTheObjectsTheSlotsOwn) {
  const ObjectFactory factory = Factory(64, 1);
  Tl::Object lists;
  factory.Check(lists, zKIND_ARRAY1, zObject_ItemType());
  Tl::Object probe;
  ASSERT_EQ(zArrayList_Construct(probe.Out(), z16s_Type(), 4, nullptr), zOK);
  auto* slots = static_cast<zObject*>(zArray1_Data(lists.Get()));
  // Each of the 64 slots holds a share of probe, so its count is 1 + 64 = 65.
  for (int i = 0; i < 64; ++i) slots[i] = zObject_Share(probe.Get());
  ASSERT_EQ(zObject_RefCount(probe.Get()), 65);
  // The column override of 32 forces a new array, and the final true has the old array's slots
  // released, which brings probe's count back to 1.
  EXPECT_TRUE(factory.Check(lists, zKIND_ARRAY1, zObject_ItemType(), 32, ObjectFactory::kMissing, true));
  EXPECT_EQ(zObject_RefCount(probe.Get()), 1);
}

} // namespace

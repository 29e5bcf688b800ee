/*
 * Google Test checks of the zApi containers: fixed-size byte types and type records,
 * one-dimensional arrays, row-major two-dimensional arrays, and growable array lists. The tests
 * contrast owned storage with views attached to the caller's memory, and follow how object handles
 * stored as items are referenced and released. The Watched helper keeps one reference of its own
 * and reports the rest. Out-of-range indexes must give null or zERROR_RANGE, and null or
 * wrong-kind handles must be refused. Each object ends with zObject_Destroy, which drops one
 * reference.
 */
#include <cstring>
#include <limits>
#include <utility>
#include <set>
#include <vector>

#include <gtest/gtest.h>
#include <zApi/zArray.h>
#include <zApi/zString.h>

namespace {

// A string object with one extra reference held by the test, to watch what a container does to it.
struct Watched {
  // The string starts with one reference, owned by the test; Give adds the ones that containers
  // take.
  Watched() { EXPECT_EQ(zString_Construct(&handle, "watched", nullptr), zOK); }
  ~Watched() {
    // Release whatever references a failed expectation left behind.
    while (zObject_RefCount(handle) > 1) zObject_Destroy(handle);
    zObject_Destroy(handle);
  }
  // The references held besides the test's own.
  z32s ContainerRefs() const { return zObject_RefCount(handle) - 1; }
  // zObject_Share returns the same handle with one more reference, and whoever receives it owns
  // that reference. Storing it in a container hands the reference over.
  zString Give() { return zObject_Share(handle); }
  zString handle = nullptr;
};

TEST(zApi_Types, ByteTypesOnePerSizeOthersRefused) {
  // Each of these sizes must have a byte type, the same pointer on every call, and that type is
  // not an object type. Sizes 0, 3, 12 and 32 are refused with null.
  for (zSize size : {1u, 2u, 4u, 8u, 16u}) {
    zType type = zBytes_GetType(size);
    ASSERT_NE(type, nullptr) << size;
    EXPECT_EQ(type->size, size);
    EXPECT_EQ(zBytes_GetType(size), type); // the same record each time
    EXPECT_FALSE(type->isObject);
  }
  for (zSize size : {0u, 3u, 12u, 32u}) EXPECT_EQ(zBytes_GetType(size), nullptr) << size;
}

TEST(zApi_Types, RecordsAndVersions) {
  EXPECT_EQ(z16s_Type()->size, 2u);
  EXPECT_EQ(zPoint16s_Type()->size, sizeof(zPoint16s));
  EXPECT_EQ(zPoint3d32f_Type()->size, 12u);
  EXPECT_STREQ(z8u_Type()->name, "z8u");
  EXPECT_TRUE(zObject_ItemType()->isObject);
  EXPECT_TRUE(zString_Type()->isObject);
  // The latest version of a known type is supported and 9999 is not. Both the null type and a raw
  // byte type report version 0.
  EXPECT_GT(zType_LatestVersion(zPoint16s_Type()), 0);
  EXPECT_TRUE(zType_SupportsVersion(z8u_Type(), zType_LatestVersion(z8u_Type())));
  EXPECT_FALSE(zType_SupportsVersion(z8u_Type(), 9999));
  EXPECT_EQ(zType_LatestVersion(nullptr), 0);
  EXPECT_EQ(zType_LatestVersion(zBytes_GetType(8)), 0);
}

TEST(zApi_Array1, OwnedArrayIsZeroFilledAndIndexed) {
  zArray1 arr = nullptr;
  ASSERT_EQ(zArray1_Construct(&arr, z16s_Type(), 5, nullptr), zOK);
  EXPECT_EQ(zObject_Kind(arr), zKIND_ARRAY1);
  EXPECT_EQ(zArray1_Count(arr), 5u);
  EXPECT_EQ(zArray1_ItemType(arr), z16s_Type());
  auto* data = static_cast<z16s*>(zArray1_Data(arr));
  for (int i = 0; i < 5; ++i) EXPECT_EQ(data[i], 0);
  data[4] = -7;
  EXPECT_EQ(*static_cast<z16s*>(zArray1_Item(arr, 4)), -7);
  // Item is bounds-checked: index 5 of a five-item array is one past the end.
  EXPECT_EQ(zArray1_Item(arr, 5), nullptr);
  ASSERT_EQ(zArray1_Zero(arr), zOK);
  EXPECT_EQ(data[4], 0);
  zObject_Destroy(arr);
}

TEST(zApi_Array1, ResizeWithinCapacityKeepsStorageAndZeroesNewItems) {
  zArray1 arr = nullptr;
  ASSERT_EQ(zArray1_Construct(&arr, z32s_Type(), 8, nullptr), zOK);
  void* storage = zArray1_Data(arr);
  static_cast<z32s*>(storage)[6] = 99;
  // Shrinking to 3 and growing back to 8 stays within a capacity of 8, so the storage pointer is
  // kept. Item 6, which held 99, must read 0: growth zeroes the items it uncovers instead of
  // restoring them.
  ASSERT_EQ(zArray1_Resize(arr, 3), zOK);
  ASSERT_EQ(zArray1_Resize(arr, 8), zOK);
  EXPECT_EQ(zArray1_Data(arr), storage);
  EXPECT_EQ(static_cast<z32s*>(storage)[6], 0);
  zObject_Destroy(arr);
}

TEST(zApi_Array1, ViewUsesCallersMemoryAndCannotResize) {
  z16s outside[3] = {1, 2, 3};
  zArray1 arr = nullptr;
  ASSERT_EQ(zArray1_Construct(&arr, z16s_Type(), 0, nullptr), zOK);
  // Attaching makes the array a view of `outside`. Writes through Item reach that memory, Resize
  // is refused because the storage is not owned, and null data is refused.
  ASSERT_EQ(zArray1_Attach(arr, outside, 3), zOK);
  EXPECT_EQ(zArray1_Data(arr), outside);
  EXPECT_EQ(zArray1_Count(arr), 3u);
  *static_cast<z16s*>(zArray1_Item(arr, 1)) = 20;
  EXPECT_EQ(outside[1], 20);
  EXPECT_EQ(zArray1_Resize(arr, 4), zERROR_UNSUPPORTED);
  EXPECT_EQ(zArray1_Attach(arr, nullptr, 2), zERROR_PARAMETER);
  EXPECT_EQ(zObject_Destroy(arr), zOK); // the outside memory is not freed (ASan would see it)
  EXPECT_EQ(outside[2], 3);
}

TEST(zApi_Array1, AttachDropsOwnedHandlesButViewsOwnNone) {
  Watched watched;
  zArray1 arr = nullptr;
  ASSERT_EQ(zArray1_Construct(&arr, zObject_ItemType(), 2, nullptr), zOK);
  *static_cast<zObject*>(zArray1_Item(arr, 0)) = watched.Give();
  EXPECT_EQ(watched.ContainerRefs(), 1);

  zObject outside[1] = {watched.handle};
  // Count trace: Give raised the container references to 1. Attach frees the owned storage and
  // destroys the handle in it, giving 0. The view shows watched.handle without a reference of its
  // own, so destroying arr leaves the count at 1.
  ASSERT_EQ(zArray1_Attach(arr, outside, 1), zOK); // drops the owned array with its handle
  EXPECT_EQ(watched.ContainerRefs(), 0);
  zObject_Destroy(arr); // a view owns no handle: the test's reference survives
  EXPECT_EQ(zObject_RefCount(watched.handle), 1);
}

TEST(zApi_Array2, RowMajorWithDimensions) {
  zArray2 arr = nullptr;
  ASSERT_EQ(zArray2_Construct(&arr, z16s_Type(), 100, 437, nullptr), zOK);
  EXPECT_EQ(zArray2_Length(arr, 0), 100u);
  EXPECT_EQ(zArray2_Length(arr, 1), 437u);
  EXPECT_EQ(zArray2_Length(arr, 2), 0u);
  EXPECT_EQ(zArray2_Rows(arr), 100u);
  EXPECT_EQ(zArray2_Cols(arr), 437u);
  auto* base = static_cast<z16s*>(zArray2_Data(arr));
  // In a 100 x 437 array, row 2 starts 2 * 437 = 874 items in and item (2, 5) is at 879. Row 100
  // and column 437 are one past the end and give null, and dimension 2 has length 0 because only
  // dimensions 0 and 1 exist.
  EXPECT_EQ(zArray2_Row(arr, 2), base + 2 * 437);
  EXPECT_EQ(zArray2_Item(arr, 2, 5), base + 2 * 437 + 5);
  EXPECT_EQ(zArray2_Row(arr, 100), nullptr);
  EXPECT_EQ(zArray2_Item(arr, 0, 437), nullptr);
  EXPECT_EQ(zArray2_Item(arr, 100, 0), nullptr);

  EXPECT_FALSE(zArray2_IsView(arr));
  z16s outside[6] = {1, 2, 3, 4, 5, 6};
  ASSERT_EQ(zArray2_Attach(arr, outside, 2, 3), zOK);
  EXPECT_TRUE(zArray2_IsView(arr));
  EXPECT_FALSE(zArray2_IsView(nullptr));
  EXPECT_EQ(zArray2_Rows(arr), 2u);
  // In the attached 2 x 3 view, item (1, 0) is index 1 * 3 + 0 = 3, which holds 4.
  EXPECT_EQ(*static_cast<z16s*>(zArray2_Item(arr, 1, 0)), 4);
  ASSERT_EQ(zArray2_Zero(arr), zOK);
  EXPECT_EQ(outside[5], 0);
  zObject_Destroy(arr);
}

TEST(zApi_Array2, UnfilledArraysAreWritableAndHandlesStillStartNull) {
  zArray2 arr = nullptr;
  ASSERT_EQ(zArray2_ConstructUnfilled(&arr, z16s_Type(), 3, 5, nullptr), zOK);
  EXPECT_EQ(zArray2_Rows(arr), 3u);
  EXPECT_EQ(zArray2_Cols(arr), 5u);
  auto* items = static_cast<z16s*>(zArray2_Data(arr));
  ASSERT_NE(items, nullptr);
  // Unfilled storage is not zeroed for plain items, so all 15 items are written before any is
  // read. Item (2, 4) is index 2 * 5 + 4 = 14.
  for (int i = 0; i < 15; ++i) items[i] = static_cast<z16s>(i);
  EXPECT_EQ(*static_cast<z16s*>(zArray2_Item(arr, 2, 4)), 14);
  zObject_Destroy(arr);
  // Handles are destroyed with their container: they must start null whatever was asked.
  ASSERT_EQ(zArray2_ConstructUnfilled(&arr, zObject_ItemType(), 2, 2, nullptr), zOK);
  for (zSize i = 0; i < 4; ++i) EXPECT_EQ(static_cast<zObject*>(zArray2_Data(arr))[i], nullptr);
  zObject_Destroy(arr);
  // ~0 rows of two items cannot be allocated, and Construct must report that rather than wrap the
  // count.
  EXPECT_EQ(zArray2_ConstructUnfilled(&arr, z16s_Type(), ~zSize{0}, 2, nullptr), zERROR_MEMORY);
}

TEST(zApi_Array2, OversizedDimensionsAreRefused) {
  // Sizes past the size type whatever its width (32 bits on the sensors): the item count, or only
  // the byte count of 8-byte items.
  constexpr zSize kMax = std::numeric_limits<zSize>::max();
  constexpr zSize kHalfWidth = zSize(1) << (sizeof(zSize) * 4);
  // With a 32-bit zSize, kHalfWidth is 65536 and 65536 * 65536 = 2^32 overflows the item count.
  // kMax / 2 + 1 rows of 2 items overflow it too, while kMax / 8 + 1 items of 8 bytes overflow
  // only the byte count.
  const std::pair<zSize, zSize> dimensions[] = {{kHalfWidth, kHalfWidth}, {kMax / 2 + 1, 2}, {kMax / 8 + 1, 1}};
  for (const auto& [rows, cols] : dimensions) {
    // The output starts non-null, so the check below shows that a failed Construct clears it.
    zArray2 arr = reinterpret_cast<zArray2>(0x1);
    EXPECT_EQ(zArray2_Construct(&arr, z64f_Type(), rows, cols, nullptr), zERROR_MEMORY) << rows << " x " << cols;
    EXPECT_EQ(arr, nullptr);
  }
}

TEST(zApi_ArrayList, AddInsertRemoveKeepOrder) {
  zArrayList list = nullptr;
  ASSERT_EQ(zArrayList_Construct(&list, z32s_Type(), 4, nullptr), zOK);
  EXPECT_EQ(zArrayList_Count(list), 0u);
  EXPECT_EQ(zArrayList_Capacity(list), 4u);
  // Trace: adding gives [10, 20, 40] and inserting 30 at 2 gives [10, 20, 30, 40]. Index 4 equals
  // the count, so that insert appends. Index 6 is past the count and is refused. Removing index 0
  // gives [20, 30, 40, 30], and index 4 then equals the count, so removing it is refused.
  for (z32s v : {10, 20, 40}) ASSERT_EQ(zArrayList_Add(list, &v), zOK);
  z32s v = 30;
  ASSERT_EQ(zArrayList_Insert(list, 2, &v), zOK);
  ASSERT_EQ(zArrayList_Insert(list, 4, &v), zOK); // at the end
  EXPECT_EQ(zArrayList_Insert(list, 6, &v), zERROR_RANGE);
  ASSERT_EQ(zArrayList_Remove(list, 0), zOK);
  EXPECT_EQ(zArrayList_Remove(list, 4), zERROR_RANGE);
  auto* data = static_cast<z32s*>(zArrayList_Data(list));
  EXPECT_EQ(std::vector<z32s>(data, data + zArrayList_Count(list)), (std::vector<z32s>{20, 30, 40, 30}));
  EXPECT_EQ(zArrayList_At(list, 4), nullptr);
  EXPECT_EQ(zArrayList_Add(list, nullptr), zERROR_PARAMETER);
  zObject_Destroy(list);
}

TEST(zApi_ArrayList, AddingAnItemOfTheListItselfSurvivesGrowth) {
  zArrayList list = nullptr;
  ASSERT_EQ(zArrayList_Construct(&list, z64s_Type(), 1, nullptr), zOK);
  z64s first = 1234567;
  ASSERT_EQ(zArrayList_Add(list, &first), zOK);
  for (int i = 0; i < 6; ++i) {
    // The source is inside the storage that this very call grows and shifts.
    ASSERT_EQ(zArrayList_Insert(list, 0, zArrayList_At(list, zArrayList_Count(list) - 1)), zOK);
  }
  for (zSize i = 0; i < zArrayList_Count(list); ++i) EXPECT_EQ(*static_cast<z64s*>(zArrayList_At(list, i)), first);
  zObject_Destroy(list);
}

TEST(zApi_ArrayList, GrowthIsGeometricAndClearKeepsCapacity) {
  zArrayList list = nullptr;
  ASSERT_EQ(zArrayList_Construct(&list, zBytes_GetType(8), 0, nullptr), zOK);
  std::set<zSize> capacities;
  for (z64u i = 0; i < 100000; ++i) {
    ASSERT_EQ(zArrayList_Add(list, &i), zOK);
    capacities.insert(zArrayList_Capacity(list));
  }
  // 100000 adds with capacity doubling from 1 would pass through about 17 capacities, so at most
  // 20 distinct values shows geometric growth.
  EXPECT_LE(capacities.size(), 20u); // a constant step would need thousands
  const zSize capacity = zArrayList_Capacity(list);
  void* storage = zArrayList_Data(list);
  ASSERT_EQ(zArrayList_Clear(list), zOK);
  EXPECT_EQ(zArrayList_Count(list), 0u);
  EXPECT_EQ(zArrayList_Capacity(list), capacity);
  // Item 999 held 999 before Clear, so reading 0 shows that Resize zeroes the items it uncovers,
  // even within the existing capacity.
  ASSERT_EQ(zArrayList_Resize(list, 1000), zOK); // within capacity: same storage, new items zero
  EXPECT_EQ(zArrayList_Data(list), storage);
  EXPECT_EQ(*static_cast<z64u*>(zArrayList_At(list, 999)), 0u);
  ASSERT_EQ(zArrayList_Reserve(list, capacity + 1), zOK);
  EXPECT_GE(zArrayList_Capacity(list), capacity + 1);
  zObject_Destroy(list);
}

TEST(zApi_ArrayList, ObjectListsOwnTheirHandles) {
  Watched watched;
  zArrayList list = nullptr;
  ASSERT_EQ(zArrayList_Construct(&list, zObject_ItemType(), 1, nullptr), zOK);
  for (int i = 0; i < 4; ++i) {
    zObject given = watched.Give();
    ASSERT_EQ(zArrayList_Add(list, &given), zOK);
  }
  // Trace: four Gives make 4 references; Remove(1) drops one to 3; Resize(2) destroys the last
  // item, leaving 2; Resize(3) adds a null handle; Clear releases the rest, leaving 0.
  EXPECT_EQ(watched.ContainerRefs(), 4);
  ASSERT_EQ(zArrayList_Remove(list, 1), zOK);
  EXPECT_EQ(watched.ContainerRefs(), 3);
  ASSERT_EQ(zArrayList_Resize(list, 2), zOK); // cuts one off
  EXPECT_EQ(watched.ContainerRefs(), 2);
  ASSERT_EQ(zArrayList_Resize(list, 3), zOK); // the new slot is an empty handle
  EXPECT_EQ(*static_cast<zObject*>(zArrayList_At(list, 2)), nullptr);
  ASSERT_EQ(zArrayList_Clear(list), zOK);
  EXPECT_EQ(watched.ContainerRefs(), 0);

  zObject given = watched.Give();
  ASSERT_EQ(zArrayList_Add(list, &given), zOK);
  zObject_Destroy(list); // destroying the list destroys its items
  EXPECT_EQ(watched.ContainerRefs(), 0);
}

TEST(zApi_ArrayList, ListsOfListsFreeTheWholeTree) {
  // The barcode tool's location list: a list of outline lists.
  zArrayList locations = nullptr;
  // Items of the object item type are handles, so this list owns each inner list and destroying it
  // destroys them.
  ASSERT_EQ(zArrayList_Construct(&locations, zObject_ItemType(), 1, nullptr), zOK);
  for (int i = 0; i < 3; ++i) {
    zArrayList outline = nullptr;
    ASSERT_EQ(zArrayList_Construct(&outline, zPoint3d32f_Type(), 4, nullptr), zOK);
    zPoint3d32f corner{1.0f, 2.0f, 3.0f};
    ASSERT_EQ(zArrayList_Add(outline, &corner), zOK);
    ASSERT_EQ(zArrayList_Add(locations, &outline), zOK);
  }
  EXPECT_EQ(zObject_Destroy(locations), zOK); // LeakSanitizer checks the outlines went too
}

TEST(zApi_Objects, SharedReferencesAndNullSafety) {
  zArray1 arr = nullptr;
  ASSERT_EQ(zArray1_Construct(&arr, z8u_Type(), 1, nullptr), zOK);
  EXPECT_EQ(zObject_RefCount(arr), 1);
  // Share returns the same handle and raises the count. Each Destroy lowers it, and the second
  // Destroy here frees the array.
  EXPECT_EQ(zObject_Share(arr), arr);
  EXPECT_EQ(zObject_RefCount(arr), 2);
  zObject_Destroy(arr);
  EXPECT_EQ(zObject_RefCount(arr), 1);
  zObject_Destroy(arr);

  EXPECT_EQ(zObject_Destroy(nullptr), zOK);
  EXPECT_EQ(zObject_Share(nullptr), nullptr);
  EXPECT_EQ(zObject_Kind(nullptr), zKIND_NONE);
  EXPECT_EQ(zObject_RefCount(nullptr), 0);
}

TEST(zApi_Objects, ConstructRefusesMissingOutputOrType) {
  zArray1 arr = nullptr;
  EXPECT_EQ(zArray1_Construct(nullptr, z8u_Type(), 1, nullptr), zERROR_PARAMETER);
  EXPECT_EQ(zArray1_Construct(&arr, nullptr, 1, nullptr), zERROR_PARAMETER);
  EXPECT_EQ(zArray2_Construct(&arr, nullptr, 1, 1, nullptr), zERROR_PARAMETER);
  EXPECT_EQ(zArrayList_Construct(&arr, nullptr, 1, nullptr), zERROR_PARAMETER);
  // After every refusal the output is still null.
  EXPECT_EQ(arr, nullptr);
}

// Each container call with a missing handle (setters 0, getters 0/null) and with a handle of another
// kind (setters zERROR_TYPE, getters 0/null).
TEST(zApi_Objects, ContainerCallsAreNullAndKindSafe) {
  zString other = nullptr;
  ASSERT_EQ(zString_Construct(&other, "not a container", nullptr), zOK);
  z32s item = 1;
  // Each call runs once with null and once with a string. Setters return zFAIL on null and
  // zERROR_TYPE on a wrong kind, while getters give 0 or null in both cases.
  for (zObject handle : {static_cast<zObject>(nullptr), other}) {
    SCOPED_TRACE(handle ? "other kind" : "null");
    const zStatus refused = handle ? zERROR_TYPE : zFAIL;
    EXPECT_EQ(zArray1_Attach(handle, &item, 1), refused);
    EXPECT_EQ(zArray1_Resize(handle, 1), refused);
    EXPECT_EQ(zArray1_Zero(handle), refused);
    EXPECT_EQ(zArray1_Count(handle), 0u);
    EXPECT_EQ(zArray1_ItemType(handle), nullptr);
    EXPECT_EQ(zArray1_Data(handle), nullptr);
    EXPECT_EQ(zArray1_Item(handle, 0), nullptr);
    EXPECT_EQ(zArray2_Attach(handle, &item, 1, 1), refused);
    EXPECT_EQ(zArray2_Zero(handle), refused);
    EXPECT_EQ(zArray2_Length(handle, 0), 0u);
    EXPECT_EQ(zArray2_Rows(handle), 0u);
    EXPECT_EQ(zArray2_Cols(handle), 0u);
    EXPECT_EQ(zArray2_ItemType(handle), nullptr);
    EXPECT_EQ(zArray2_Data(handle), nullptr);
    EXPECT_EQ(zArray2_Row(handle, 0), nullptr);
    EXPECT_EQ(zArray2_Item(handle, 0, 0), nullptr);
    EXPECT_EQ(zArrayList_Add(handle, &item), refused);
    EXPECT_EQ(zArrayList_Insert(handle, 0, &item), refused);
    EXPECT_EQ(zArrayList_Remove(handle, 0), refused);
    EXPECT_EQ(zArrayList_Resize(handle, 1), refused);
    EXPECT_EQ(zArrayList_Clear(handle), refused);
    EXPECT_EQ(zArrayList_Reserve(handle, 1), refused);
    EXPECT_EQ(zArrayList_Count(handle), 0u);
    EXPECT_EQ(zArrayList_Capacity(handle), 0u);
    EXPECT_EQ(zArrayList_ItemType(handle), nullptr);
    EXPECT_EQ(zArrayList_Data(handle), nullptr);
    EXPECT_EQ(zArrayList_At(handle, 0), nullptr);
  }
  // An array is not a list, nor the other way round.
  zArray1 arr = nullptr;
  ASSERT_EQ(zArray1_Construct(&arr, z32s_Type(), 1, nullptr), zOK);
  // Kinds are checked exactly: a one-dimensional array is refused by list and two-dimensional
  // calls, and zString_Text on a non-string gives an empty string, not null.
  EXPECT_EQ(zArrayList_Add(arr, &item), zERROR_TYPE);
  EXPECT_EQ(zArray2_Zero(arr), zERROR_TYPE);
  EXPECT_STREQ(zString_Text(arr), "");
  zObject_Destroy(arr);
  zObject_Destroy(other);
}

} // namespace

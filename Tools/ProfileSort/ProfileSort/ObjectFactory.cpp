/*
 * Keeps a handle to a zApi array container of a wanted kind, item type and size, rebuilding it
 * only when the shape differs. SetDimension stores the default column and row counts. Check
 * compares the handle's object with those counts, or with per-call overrides. On a mismatch it
 * destroys the old object, optionally first releasing objects held in its item slots across
 * parallel workers, then constructs a fresh one and returns true.
 */
#include "ObjectFactory.h"

#include <Tl/Exception.h>
#include <zApi/zArray.h>
#include <zApi/zParallel.h>

namespace Nd::Tools {

namespace {

constexpr const char* kCheck = "Nd::Tools::ObjectFactory::Check";

// Array lists match on item type alone, so a list of any length passes; a one-dimensional array
// ignores rows.
bool SameShape(zObject obj, zObjectKind container, zType itemType, uint64_t columns, uint64_t rows) {
  if (!obj || zObject_Kind(obj) != container) return false;
  switch (container) {
  case zKIND_ARRAY1:
    return zArray1_ItemType(obj) == itemType && zArray1_Count(obj) == columns;
  case zKIND_ARRAY2:
    return zArray2_ItemType(obj) == itemType && zArray2_Length(obj, 0) == rows && zArray2_Length(obj, 1) == columns;
  case zKIND_ARRAYLIST:
    return zArrayList_ItemType(obj) == itemType;
  default:
    return false;
  }
}

// Each worker destroys its own range of slots and nulls them; the first failing status is kept, so
// later failures do not overwrite it.
zStatus ReleaseSlots(zParallelArgs args) {
  auto* slots = static_cast<zObject*>(zParallelArgs_Context(args));
  zStatus result = zOK;
  for (zSize i = zParallelArgs_Begin(args); i < zParallelArgs_End(args); ++i) {
    const zStatus status = zObject_Destroy(slots[i]);
    slots[i] = nullptr;
    if (status != zOK && result == zOK) result = status;
  }
  return result;
}

struct Slots {
  zType type = nullptr;
  void* data = nullptr;
  zSize count = 0;
};

Slots SlotsOf(zObject obj) {
  switch (zObject_Kind(obj)) {
  case zKIND_ARRAY1:
    return {zArray1_ItemType(obj), zArray1_Data(obj), zArray1_Count(obj)};
  case zKIND_ARRAY2:
    return {zArray2_ItemType(obj), zArray2_Data(obj), zArray2_Rows(obj) * zArray2_Cols(obj)};
  case zKIND_ARRAYLIST:
    return {zArrayList_ItemType(obj), zArrayList_Data(obj), zArrayList_Count(obj)};
  default:
    return {};
  }
}

// Releases the objects that the item slots of `obj` own, splitting the slots over the workers.
void ReleaseOwnedItems(zObject obj) {
  const Slots slots = SlotsOf(obj);
  // Only object item types own anything; value items, empty containers and other kinds are
  // skipped.
  if (!slots.type || !slots.type->isObject || !slots.data || slots.count == 0) return;
  TL_CHECK(zParallel_Execute(ReleaseSlots, slots.data, slots.count, 0), kCheck);
}

} // namespace

void ObjectFactory::SetDimension(uint64_t columnCount, uint64_t rowCount) {
  // kMissing tells Check to use these stored counts, so it cannot itself be stored as a dimension.
  if (columnCount == kMissing || rowCount == kMissing) TL_THROW(zFAIL, "Nd::Tools::ObjectFactory::SetDimension");
  columns = columnCount;
  rows = rowCount;
}

bool ObjectFactory::Check(Tl::Object& handle, zObjectKind container, zType itemType, uint64_t columnOverride,
                          uint64_t rowOverride, bool destroyItems) const {
  if (container != zKIND_ARRAY1 && container != zKIND_ARRAY2 && container != zKIND_ARRAYLIST)
    TL_THROW(zERROR_UNSUPPORTED, kCheck);
  const uint64_t wantedColumns = columnOverride == kMissing ? columns : columnOverride;
  const uint64_t wantedRows = rowOverride == kMissing ? rows : rowOverride;
  // A matching shape keeps the existing object and its contents and returns false.
  if (SameShape(handle.Get(), container, itemType, wantedColumns, wantedRows)) return false;

  if (handle) {
    // Items are released first, while the container holding their slots still exists.
    if (destroyItems) ReleaseOwnedItems(handle.Get());
    TL_CHECK(zObject_Destroy(handle.Release()), kCheck);
  }
  zObject created = nullptr;
  // Lists and one-dimensional arrays are sized by columns; the two-dimensional array takes rows,
  // then columns.
  switch (container) {
  case zKIND_ARRAY1:
    TL_CHECK(zArray1_Construct(&created, itemType, wantedColumns, nullptr), kCheck);
    break;
  case zKIND_ARRAY2:
    TL_CHECK(zArray2_Construct(&created, itemType, wantedRows, wantedColumns, nullptr), kCheck);
    break;
  default:
    TL_CHECK(zArrayList_Construct(&created, itemType, wantedColumns, nullptr), kCheck);
    break;
  }
  handle.Reset(created);
  return true;
}

} // namespace Nd::Tools

/*
 * C entry points for growable typed lists. Each call resolves the handle as a ListObject and
 * delegates to its ItemStore. Adding is insertion at the current count, and clearing resizes to
 * zero. Calls that change the list return Resolve's status for a null or wrong handle, while
 * getters return 0 or null.
 */
#include <zApi/zArray.h>

#include "ArrayObjects.h"

using zapi::ListObject;

zStatus zArrayList_Construct(zArrayList* list, zType type, zSize capacity, zAlloc) {
  // The requested capacity is reserved up front. If Reserve fails, its status is returned and
  // `*list` stays null.
  return zapi::Construct<ListObject>(list, type, [&](ListObject& obj) { return obj.items.Reserve(capacity); });
}

zStatus zArrayList_Add(zArrayList list, const void* item) {
  ListObject* obj = nullptr;
  if (zStatus status = zapi::Resolve(list, obj); status != zOK) return status;
  // Appending is Insert at index Count(), so adding an item and inserting one share the same
  // checks and growth.
  return obj->items.Insert(obj->items.Count(), item);
}

zStatus zArrayList_Insert(zArrayList list, zSize index, const void* item) {
  ListObject* obj = nullptr;
  if (zStatus status = zapi::Resolve(list, obj); status != zOK) return status;
  return obj->items.Insert(index, item);
}

zStatus zArrayList_Remove(zArrayList list, zSize index) {
  ListObject* obj = nullptr;
  if (zStatus status = zapi::Resolve(list, obj); status != zOK) return status;
  return obj->items.Remove(index);
}

zStatus zArrayList_Resize(zArrayList list, zSize count) {
  ListObject* obj = nullptr;
  if (zStatus status = zapi::Resolve(list, obj); status != zOK) return status;
  // Unlike zArray1_Resize and zArrayList_Clear, this call passes true as Resize's second argument.
  return obj->items.Resize(count, true);
}

zStatus zArrayList_Clear(zArrayList list) {
  ListObject* obj = nullptr;
  if (zStatus status = zapi::Resolve(list, obj); status != zOK) return status;
  // Clearing is a resize to 0 items; the capacity is not released here.
  return obj->items.Resize(0, false);
}

zStatus zArrayList_Reserve(zArrayList list, zSize capacity) {
  ListObject* obj = nullptr;
  if (zStatus status = zapi::Resolve(list, obj); status != zOK) return status;
  return obj->items.Reserve(capacity);
}

zSize zArrayList_Count(zArrayList list) {
  auto* obj = zapi::As<ListObject>(list);
  return obj ? obj->items.Count() : 0;
}

zSize zArrayList_Capacity(zArrayList list) {
  auto* obj = zapi::As<ListObject>(list);
  // Capacity is read straight from the store, and a null or wrong handle gives 0.
  return obj ? obj->items.Capacity() : 0;
}

zType zArrayList_ItemType(zArrayList list) {
  auto* obj = zapi::As<ListObject>(list);
  return obj ? obj->items.Type() : nullptr;
}

void* zArrayList_Data(zArrayList list) {
  auto* obj = zapi::As<ListObject>(list);
  return obj ? obj->items.Data() : nullptr;
}

void* zArrayList_At(zArrayList list, zSize index) {
  auto* obj = zapi::As<ListObject>(list);
  // The index is passed to At unchecked here, so any range check is At's alone.
  return obj ? obj->items.At(index) : nullptr;
}

/*
 * C entry points for one-dimensional typed arrays. Each call looks up the handle as an
 * Array1Object and hands the work to its ItemStore. Calls that change the array return Resolve's
 * status: zFAIL for a null handle, zERROR_TYPE for another kind. Getters instead return 0 or null.
 */
#include <zApi/zArray.h>

#include "ArrayObjects.h"

using zapi::Array1Object;

zStatus zArray1_Construct(zArray1* arr, zType type, zSize count, zAlloc) {
  return zapi::Construct<Array1Object>(arr, type, [&](Array1Object& obj) { return obj.items.Allocate(count); });
}

zStatus zArray1_Attach(zArray1 arr, void* data, zSize count) {
  Array1Object* obj = nullptr;
  if (zStatus status = zapi::Resolve(arr, obj); status != zOK) return status;
  zSize bytes = 0;
  // Refuses null data with a positive count, and any count whose byte size ByteSize rejects. Both
  // checks happen before Attach, so a refused call leaves the store unchanged.
  if ((!data && count > 0) || !zapi::ByteSize(obj->items.Type(), count, &bytes)) return zERROR_PARAMETER;
  obj->items.Attach(data, count);
  return zOK;
}

zStatus zArray1_Resize(zArray1 arr, zSize count) {
  Array1Object* obj = nullptr;
  if (zStatus status = zapi::Resolve(arr, obj); status != zOK) return status;
  return obj->items.Resize(count, false);
}

zStatus zArray1_Zero(zArray1 arr) {
  Array1Object* obj = nullptr;
  if (zStatus status = zapi::Resolve(arr, obj); status != zOK) return status;
  obj->items.Zero();
  return zOK;
}

zSize zArray1_Count(zArray1 arr) {
  auto* obj = zapi::As<Array1Object>(arr);
  // Returns 0 for a null handle or for an object of another kind, so callers cannot tell these
  // apart from an empty array.
  return obj ? obj->items.Count() : 0;
}

zType zArray1_ItemType(zArray1 arr) {
  auto* obj = zapi::As<Array1Object>(arr);
  return obj ? obj->items.Type() : nullptr;
}

void* zArray1_Data(zArray1 arr) {
  auto* obj = zapi::As<Array1Object>(arr);
  return obj ? obj->items.Data() : nullptr;
}

void* zArray1_Item(zArray1 arr, zSize index) {
  auto* obj = zapi::As<Array1Object>(arr);
  return obj ? obj->items.At(index) : nullptr;
}

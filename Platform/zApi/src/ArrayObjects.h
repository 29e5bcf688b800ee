// The object kinds behind zArray1, zArray2 and zArrayList.
#pragma once
#include <memory>
#include <new>
#include <type_traits>
#include <typeinfo>

#include "ItemStore.h"

namespace zapi {

struct Array1Object final : zObjectStruct {
  explicit Array1Object(zType type) noexcept : zObjectStruct(zKIND_ARRAY1), items(type) {}
  ItemStore items;
};

struct Array2Object final : zObjectStruct {
  explicit Array2Object(zType type) noexcept : zObjectStruct(zKIND_ARRAY2), items(type) {}
  ItemStore items;
  zSize rows = 0;
  zSize cols = 0;
};

struct ListObject final : zObjectStruct {
  explicit ListObject(zType type) noexcept : zObjectStruct(zKIND_ARRAYLIST), items(type) {}
  ItemStore items;
};

// The object of kind T, or null for a null handle or another kind (for getters). Every kind here is
// final, so one type comparison answers: the tools read their arrays many times per frame, and a
// dynamic_cast walks the class hierarchy.
template <class T>
T* As(zObject obj) noexcept {
  static_assert(std::is_final_v<T>);
  return obj && typeid(*obj) == typeid(T) ? static_cast<T*>(obj) : nullptr;
}

// Status of looking up an object of kind T: zOK with `out` set, 0 for a null handle, zERROR_TYPE for
// another kind.
template <class T>
zStatus Resolve(zObject obj, T*& out) noexcept {
  out = As<T>(obj);
  if (out) return zOK;
  return obj ? zERROR_TYPE : zFAIL;
}

inline bool ValidItemType(zType type) noexcept {
  return type && type->size > 0 && (!type->isObject || type->size == sizeof(zObject));
}

// One reference to a platform object, dropped when the owner goes.
struct ObjectDestroyer {
  void operator()(zObject obj) const noexcept { zObject_Destroy(obj); }
};
using ObjectPtr = std::unique_ptr<zObjectStruct, ObjectDestroyer>;

// A new container of kind T holding items of `type`, set up by `prepare` (answering a status); `*out`
// receives it only when everything succeeded and is null otherwise.
template <class T, class Prepare>
zStatus Construct(zObject* out, zType type, Prepare&& prepare) noexcept {
  if (!out) return zERROR_PARAMETER;
  *out = nullptr;
  if (!ValidItemType(type)) return zERROR_PARAMETER;
  std::unique_ptr<T> obj(new (std::nothrow) T(type));
  if (!obj) return zERROR_MEMORY;
  if (zStatus status = prepare(*obj); status != zOK) return status;
  *out = obj.release();
  return zOK;
}

} // namespace zapi

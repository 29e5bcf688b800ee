/*
 * C entry points for two-dimensional typed arrays. The items are kept row-major in a single
 * ItemStore of rows × cols items, with the two lengths stored beside it. Construct and Attach both
 * check the product for overflow before touching the store. Element lookups check the indices
 * against the stored lengths and return null when out of range.
 */
#include <zApi/zArray.h>

#include "ArrayObjects.h"

using zapi::Array2Object;

namespace {

bool ItemCount(zType type, zSize rows, zSize cols, zSize* count) {
  zSize bytes = 0;
  // Fails if rows × cols overflows zSize or if ByteSize rejects the item count; for example, 3
  // rows of 4 give count 12. `*count` is written even when the call fails.
  return !__builtin_mul_overflow(rows, cols, count) && zapi::ByteSize(type, *count, &bytes);
}

zStatus Construct(zArray2* arr, zType type, zSize rows, zSize cols, bool zero) {
  return zapi::Construct<Array2Object>(arr, type, [&](Array2Object& obj) {
    zSize count = 0;
    // Overflow is reported here as zERROR_MEMORY, while Attach reports the same case as
    // zERROR_PARAMETER.
    if (!ItemCount(type, rows, cols, &count)) return zERROR_MEMORY;
    if (zStatus status = obj.items.Allocate(count, zero); status != zOK) return status;
    // The lengths are set only after allocation succeeds. On any failure zapi::Construct discards
    // the object and leaves `*arr` null.
    obj.rows = rows;
    obj.cols = cols;
    return zOK;
  });
}

} // namespace

zStatus zArray2_Construct(zArray2* arr, zType type, zSize rows, zSize cols, zAlloc) {
  return Construct(arr, type, rows, cols, true);
}

// Same as zArray2_Construct, except that Allocate's zero flag is false.
zStatus zArray2_ConstructUnfilled(zArray2* arr, zType type, zSize rows, zSize cols, zAlloc) {
  return Construct(arr, type, rows, cols, false);
}

zStatus zArray2_Attach(zArray2 arr, void* data, zSize rows, zSize cols) {
  Array2Object* obj = nullptr;
  if (zStatus status = zapi::Resolve(arr, obj); status != zOK) return status;
  zSize count = 0;
  // The product is checked first, so a null `data` passes only when rows × cols is 0.
  if (!ItemCount(obj->items.Type(), rows, cols, &count) || (!data && count > 0)) return zERROR_PARAMETER;
  obj->items.Attach(data, count);
  obj->rows = rows;
  obj->cols = cols;
  return zOK;
}

zBool zArray2_IsView(zArray2 arr) {
  auto* obj = zapi::As<Array2Object>(arr);
  // Returns 1 only for an Array2Object whose store does not report Owned(); a null handle or
  // another kind gives 0.
  return obj && !obj->items.Owned() ? 1 : 0;
}

zStatus zArray2_Zero(zArray2 arr) {
  Array2Object* obj = nullptr;
  if (zStatus status = zapi::Resolve(arr, obj); status != zOK) return status;
  obj->items.Zero();
  return zOK;
}

zSize zArray2_Length(zArray2 arr, zSize dimension) {
  auto* obj = zapi::As<Array2Object>(arr);
  if (!obj) return 0;
  if (dimension == 0) return obj->rows;
  if (dimension == 1) return obj->cols;
  return 0;
}

zSize zArray2_Rows(zArray2 arr) { return zArray2_Length(arr, 0); }
zSize zArray2_Cols(zArray2 arr) { return zArray2_Length(arr, 1); }

zType zArray2_ItemType(zArray2 arr) {
  auto* obj = zapi::As<Array2Object>(arr);
  return obj ? obj->items.Type() : nullptr;
}

void* zArray2_Data(zArray2 arr) {
  auto* obj = zapi::As<Array2Object>(arr);
  return obj ? obj->items.Data() : nullptr;
}

void* zArray2_Row(zArray2 arr, zSize row) {
  auto* obj = zapi::As<Array2Object>(arr);
  // A row of an array with no columns has no first item, so null is returned rather than a pointer
  // at offset 0.
  if (!obj || row >= obj->rows || obj->cols == 0) return nullptr;
  return obj->items.At(row * obj->cols);
}

void* zArray2_Item(zArray2 arr, zSize row, zSize col) {
  auto* obj = zapi::As<Array2Object>(arr);
  if (!obj || row >= obj->rows || col >= obj->cols) return nullptr;
  // Row-major offset: with 4 columns, row 2, column 3 is item 2·4 + 3 = 11.
  return obj->items.At(row * obj->cols + col);
}

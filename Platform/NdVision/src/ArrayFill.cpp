/*
 * Fills every item of a one- or two-dimensional platform array with its item type's lowest value:
 * the public functions check the handle and its kind, then pass the item type, data pointer and
 * item count to FillMin, which picks the typed fill.
 */
#include <NdVision/ArrayFill.h>

#include <algorithm>
#include <limits>

namespace {

template <class T> void FillLowest(void* data, zSize count) {
  std::fill_n(static_cast<T*>(data), count, std::numeric_limits<T>::lowest());
}

// An empty array answers zOK before the data pointer is looked at, so a null pointer fails only
// when there are items to write.
zStatus FillMin(zType type, void* data, zSize count) {
  if (count == 0) return zOK;
  if (!data) return zFAIL;
  // Booleans are filled as 32-bit signed integers; item types not listed answer zERROR_UNSUPPORTED
  // and leave the data untouched.
  if (type == z16s_Type()) FillLowest<z16s>(data, count);
  else if (type == z8u_Type()) FillLowest<z8u>(data, count);
  else if (type == z8s_Type()) FillLowest<z8s>(data, count);
  else if (type == z16u_Type()) FillLowest<z16u>(data, count);
  else if (type == z32s_Type() || type == zBool_Type()) FillLowest<z32s>(data, count);
  else if (type == z32u_Type()) FillLowest<z32u>(data, count);
  else if (type == z64s_Type()) FillLowest<z64s>(data, count);
  else if (type == z64u_Type()) FillLowest<z64u>(data, count);
  else if (type == z32f_Type()) FillLowest<z32f>(data, count);
  else if (type == z64f_Type()) FillLowest<z64f>(data, count);
  else return zERROR_UNSUPPORTED;
  return zOK;
}

} // namespace

namespace Nd::Vision {

zStatus Array1FillMin(zArray1 array) {
  if (!array) return zFAIL;
  if (zObject_Kind(array) != zKIND_ARRAY1) return zERROR_TYPE;
  return FillMin(zArray1_ItemType(array), zArray1_Data(array), zArray1_Count(array));
}

zStatus Array2FillMin(zArray2 array) {
  if (!array) return zFAIL;
  if (zObject_Kind(array) != zKIND_ARRAY2) return zERROR_TYPE;
  // A two-dimensional array is filled as one run of rows times columns items.
  return FillMin(zArray2_ItemType(array), zArray2_Data(array), zArray2_Rows(array) * zArray2_Cols(array));
}

} // namespace Nd::Vision

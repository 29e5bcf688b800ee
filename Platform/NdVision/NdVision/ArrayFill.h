// Filling platform arrays with the smallest value of their item type (the null height for z16s).
#pragma once
#include <zApi/zArray.h>

namespace Nd::Vision {

// Every item := the smallest value of the item type: -32768 for z16s, 0 for z8u, the lowest finite
// value for floating types. Answers 0 for a missing handle, zERROR_TYPE for a handle of another kind
// and zERROR_UNSUPPORTED for item types without an order (points, untyped bytes, objects).
zAPI zStatus Array1FillMin(zArray1 array);
zAPI zStatus Array2FillMin(zArray2 array);

} // namespace Nd::Vision

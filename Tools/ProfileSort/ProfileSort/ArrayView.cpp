/*
 * Builds platform 1-D and 2-D arrays over memory the caller already holds: each array is
 * constructed empty, then attached to `data`, and a failing platform call throws through TL_CHECK
 * with the caller's `origin`.
 */
#include "ArrayView.h"

#include <Tl/Exception.h>
#include <zApi/zArray.h>

namespace Nd::Tools {

Tl::Object ArrayView1(zType type, const void* data, size_t count, zAlloc alloc, const char* origin) {
  Tl::Object view;
  TL_CHECK(zArray1_Construct(view.Out(), type, 0, alloc), origin);
  // The view only reads: the send calls copy out of it.
  TL_CHECK(zArray1_Attach(view.Get(), const_cast<void*>(data), count), origin);
  return view;
}

Tl::Object ArrayView2(zType type, const void* data, size_t rows, size_t cols, zAlloc alloc, const char* origin) {
  Tl::Object view;
  TL_CHECK(zArray2_Construct(view.Out(), type, 0, 0, alloc), origin);
  TL_CHECK(zArray2_Attach(view.Get(), const_cast<void*>(data), rows, cols), origin);
  return view;
}

} // namespace Nd::Tools

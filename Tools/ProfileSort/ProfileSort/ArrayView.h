// Platform arrays over the algorithm's memory, for the send calls (which copy what they send). A view
// owns nothing: it must not outlive the memory it is attached to.
#pragma once
#include <cstddef>
#include <Tl/Object.h>
#include <zApi/zDefs.h>
#include <zApi/zType.h>

namespace Nd::Tools {

// Throw Tl::Exception with the platform's status and `origin` when the view cannot be made.
Tl::Object ArrayView1(zType type, const void* data, size_t count, zAlloc alloc, const char* origin);
Tl::Object ArrayView2(zType type, const void* data, size_t rows, size_t cols, zAlloc alloc, const char* origin);

} // namespace Nd::Tools

// Surface messages kept for reuse. A message that the host has let go of (only this keeper still holds
// it and its arrays) is filled again for the next surface of its shape: a surface then reaches the host
// without a fresh buffer, whose pages would fault in one by one while it is filled.
#pragma once
#include <cstddef>
#include <vector>
#include <Tl/Object.h>
#include <zApi/zDefs.h>

namespace Nd::Tools {

class SurfaceMessagePool {
public:
  // A surface message of rows x cols 16-bit heights, with 8-bit intensities of that shape when asked,
  // that nobody else holds: a kept one when one fits, else a new one (kept in place of one that does
  // not fit or that the host still holds). Its contents are left as they were: the caller sets them all.
  zObject Take(size_t rows, size_t cols, bool intensity, zAlloc alloc, const char* origin);

private:
  // Two: the host may still hold the surface before while the next one is filled.
  static constexpr size_t kKept = 2;
  std::vector<Tl::Object> kept_;
  size_t replace_ = 0; // the kept message a new one replaces when none is free
};

} // namespace Nd::Tools

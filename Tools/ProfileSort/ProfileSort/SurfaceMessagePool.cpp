#include "SurfaceMessagePool.h"

#include <Tl/Exception.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zObject.h>
#include <zApi/zType.h>

namespace Nd::Tools {

namespace {

bool Fits(zObject msg, size_t rows, size_t cols, bool intensity) {
  return TvSurfaceMsg_PointType(msg) == z16s_Type() && TvSurfaceMsg_Length(msg) == rows &&
         TvSurfaceMsg_Width(msg) == cols && (TvSurfaceMsg_HasIntensity(msg) != 0) == intensity;
}

bool Free(const Tl::Object& msg) { return zObject_RefCount(msg.Get()) == 1; }

} // namespace

zObject SurfaceMessagePool::Take(size_t rows, size_t cols, bool intensity, zAlloc alloc, const char* origin) {
  for (const Tl::Object& msg : kept_)
    if (Free(msg) && Fits(msg.Get(), rows, cols, intensity)) return msg.Get();
  Tl::Object made;
  TL_CHECK(TvSurfaceMsg_Construct(made.Out(), z16s_Type(), cols, rows, intensity ? 1 : 0, alloc), origin);
  if (kept_.size() < kKept) return kept_.emplace_back(std::move(made)).Get();
  // A free message of another shape goes first; else the host keeps the one replaced alive as long as it needs it.
  size_t slot = replace_;
  for (size_t i = 0; i < kept_.size(); ++i)
    if (Free(kept_[i])) slot = i;
  replace_ = (slot + 1) % kKept;
  kept_[slot] = std::move(made);
  return kept_[slot].Get();
}

} // namespace Nd::Tools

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

// Nobody holds the message, nor its arrays: another tool may send them on in a message of its own.
bool Free(const Tl::Object& msg) {
  const zArray2 intensity = TvSurfaceMsg_IntensityArray(msg.Get(), 0);
  return zObject_RefCount(msg.Get()) == 1 && zObject_RefCount(TvSurfaceMsg_PointsArray(msg.Get(), 0)) == 1 &&
         (!intensity || zObject_RefCount(intensity) == 1);
}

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

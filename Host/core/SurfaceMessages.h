// Surface messages and the host's surface images: copies both ways.
#pragma once
#include <Tl/Object.h>
#include <zApi/zDefs.h>

#include "SurfaceImage.h"

namespace TlPryx {

// A copy of a height-map surface message (z16s heights); HostError for other messages or point types.
SurfaceImage SurfaceFromMessage(zObject message);
// A new surface message holding a copy of `surface`.
Tl::Object MessageFromSurface(const SurfaceImage& surface, zAlloc alloc);

} // namespace TlPryx

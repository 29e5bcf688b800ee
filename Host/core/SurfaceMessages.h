// Surface messages and the host's surface images: copies both ways.
#pragma once
#include <Tl/Object.h>
#include <zApi/zDefs.h>

#include "SurfaceImage.h"
#include "SurfaceTiff.h"

namespace TlPryx {

// A copy of a height-map surface message (z16s heights); HostError for other messages or point types.
SurfaceImage SurfaceFromMessage(zObject message);
// The same surface where the message holds it: valid while the message lives.
SurfaceView SurfaceViewOfMessage(zObject message);
// A new surface message holding a copy of `surface`.
Tl::Object MessageFromSurface(const SurfaceImage& surface, zAlloc alloc);
// A new surface message of that layout whose samples are yet to be filled in, through `buffers`.
Tl::Object NewSurfaceMessage(const SurfaceLayout& layout, zAlloc alloc, SurfaceBuffers& buffers);

} // namespace TlPryx

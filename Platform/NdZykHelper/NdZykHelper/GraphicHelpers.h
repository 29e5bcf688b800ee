// Shapes added to a tool graphic (TpGraphic) in the tools' point types.
#pragma once
#include <cstdint>
#include <TlVision/TlVision.h>
#include <zApi/zDefs.h>

namespace Nd::ZykHelper {

// Points of `points`, a zArrayList or zArray1 of zPoint3d32f or zPoint3d64f items, as one point set.
// Throws Tl::Exception(zERROR_TYPE) for another item type.
zAPI void GraphicAddPoints(TpGraphic graphic, zObject points, double size, uint32_t colour, zAlloc alloc,
                           int shape);
zAPI void GraphicAddPoint(TpGraphic graphic, const zPoint3d64f& point, double size, uint32_t colour,
                          zAlloc alloc, int shape);
// The points of `points` (as above) joined by lines.
zAPI void GraphicAddLines(TpGraphic graphic, zObject points, double width, uint32_t colour, zAlloc alloc);
zAPI void GraphicAddLabel(TpGraphic graphic, const char* text, const zPoint3d64f& position, zAlloc alloc);

} // namespace Nd::ZykHelper

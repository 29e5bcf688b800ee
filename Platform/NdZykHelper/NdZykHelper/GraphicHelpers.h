// Shapes added to a tool graphic (TpGraphic) in the tools' point types.
#pragma once
#include <cstdint>
#include <TlVision/TlVision.h>
#include <zApi/zDefs.h>
#include <NdVision/Region.h>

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
// The outline of a box region (centre style, turned by its z angle) as a closed line at its centre
// height. A region without a position adds nothing.
zAPI void GraphicAddSurfaceRegion(TpGraphic graphic, const Nd::Vision::Region3d<double>& region, zAlloc alloc);
// The dimension line of one coordinate of `point`: along axis 1 (x), 2 (y) or 3 (z) from `reference`
// to the point's value, the other two coordinates those of the point. Another axis throws
// Tl::Exception(zERROR_PARAMETER).
zAPI void GraphicAddMeasurementLines(TpGraphic graphic, int axis, const zPoint3d64f& point, double reference,
                                     zAlloc alloc);

// Colour and width of the region and dimension lines.
inline constexpr uint32_t kRegionColour = 0xFF00C000u;
inline constexpr uint32_t kMeasurementColour = 0xFFFFFF00u;

} // namespace Nd::ZykHelper

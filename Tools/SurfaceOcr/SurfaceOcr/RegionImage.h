// The 8-bit OCR image of the first region of a surface, text dark on a light background.
#pragma once
#include <NdZykHelper/SurfaceRegion.h>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>

#include "PreparationBounds.h"
#include "SurfaceOcrEnums.h"

namespace Nd::Tools {

// The image of region 0's box (given the surface first) clipped to the surface's arrays (255 outside the
// region and where a point has no height), or none when that box is empty. Heights map onto grey levels
// over the region's base plane, from its background to its marks, as Nd::Vision::HeightsToGrey does:
// a tilt, spikes and the share of the region the marks take do not change the text's contrast. `corner`:
// world x and y of the clipped box's first column and row, z the offset z. `label`: the corner with z
// the highest height of the region in world units (0 without any height).
// With `bounds`, every pass over the region stops once the reading's deadline passed (Tl::Exception
// naming the pass).
Tl::Object ExtractRegionImage(TvSurfaceMsg msg, Nd::ZykHelper::FlexibleSurfaceRegion& region,
                              OcrDataType dataType, bool lightOnDark, zPoint3d64f& corner, zPoint3d64f& label,
                              zAlloc alloc, const PreparationBounds* bounds = nullptr);

} // namespace Nd::Tools

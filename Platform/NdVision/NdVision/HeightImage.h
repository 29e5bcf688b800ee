// Height maps as 8-bit grey images for decoders: the part's base plane taken out, the grey range
// spread between robust percentiles, null heights kept as null pixels, noise filtered where it
// would decide the read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <zApi/zDefs.h>

namespace Nd::Vision {

// The null height of 16-bit height maps.
inline constexpr z16s kNullHeight16 = -32768;

// What the conversion did: grey g at column c, row r stands for the raw height
// plane[0] + plane[1] * c + plane[2] * r + low + g * (high - low) / 255.
struct HeightGreyMap {
  double plane[3] = {0, 0, 0};
  double low = 0, high = 0; // heights above the plane (raw units) that became grey 0 and 255
  bool filtered = false;    // the noise was smoothed (a 3 x 3 median)
  int64_t spikes = 0;       // isolated points far outside the range, made null
  bool empty = true;        // no height that is not null
};

// Heights (`rows` x `cols`, row i at heights + i * heightStride items) into `grey` and `nullMask`
// (row i at + i * greyStride bytes). The base plane is a least-squares plane refitted without the
// points far from it (code marks, spikes), so a tilted part gives the image of a flat one. Grey 0
// and 255 are the 0.5th and 99.5th percentiles of the heights above the plane, so a few outliers
// cannot take the grey range; a point further than the range outside it that at most two of its
// neighbours share (within twice the range) is a spike and becomes a null point. A null point gives
// grey 0 and mask 1, every other pixel mask 0. When the height noise is large against that range, a
// 3 x 3 median over the pixels that are not null smooths it. Sizes that are not positive convert
// nothing.
zAPI HeightGreyMap HeightsToGrey(const z16s* heights, ptrdiff_t heightStride, int rows, int cols, z8u* grey,
                                 z8u* nullMask, ptrdiff_t greyStride);

} // namespace Nd::Vision

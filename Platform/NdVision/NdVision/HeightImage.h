// Height maps as 8-bit grey images for decoders: the part's base plane taken out, the grey range
// set from the background's level and noise and the marks' heights, spikes found from their
// neighbourhood, null heights kept as null pixels, noise filtered where it would decide the read.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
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
  int64_t spikes = 0;       // isolated points beyond the range, made null
  bool empty = true;        // no height that is not null
  // The share of the points that are not null standing beyond five deviations of the noise from the
  // plane, on the side that has more of them: the marks' share (Extremes and Levels leave spikes out;
  // Percentiles counts the sampled points about the plane's middle level).
  double beyondShare = 0;
  // The shares of the points that are not null standing beyond five deviations of the noise above and
  // below the background's most crowded level: the side the marks stand on (Extremes and Levels about
  // the plane, Percentiles about that level over the sampled points, which a code of half the points
  // does not move onto its own edge as it moves their middle).
  double aboveShare = 0, belowShare = 0;
};

// Heights (`rows` x `cols`, row i at heights + i * heightStride items) into `grey` and `nullMask`
// (row i at + i * greyStride bytes), built on what the surface holds rather than on shares of its points:
// - the base plane: slopes from the median of height differences a quarter of the image apart (which
//   marks and spikes cannot tilt), the background at the most crowded level, then a least-squares fit
//   over the background alone, so a tilted part gives the image of a flat one;
// - the noise: the robust spread of neighbouring differences, or of the background about the plane
//   when that is larger;
// - spikes and dropouts: a point more than twice the background's noise band (3 deviations) beyond
//   the third highest (lowest) of its neighbours is shared by at most two of them; it takes no part in
//   the grey range, whatever the share of such points, and standing beyond the range by that band it
//   becomes a null point (mask 1) whose grey is its neighbourhood's level;
// - the grey range (Extremes): from the lowest to the highest height above the plane, spikes left out
//   and the outermost few points (8, fewer on tiny images) too: a mark of any share of the points
//   keeps its contrast, and a clean surface keeps its lowest-to-highest mapping;
// - the grey range (Levels): from the background's level to the marks' height (the median of the
//   points beyond five deviations on that side), on the side where a few points stand beyond the
//   noise with five of their eight neighbours (which clusters of a few spikes never have; both sides
//   when both hold marks, the extremes when neither does), each bound two
//   deviations of noise inside (at most a quarter of the way between them): the noise of both takes
//   the bounds, so the marks come out solid on a plain background whatever their share; a point
//   beyond the marks' level by twice the noise band that fewer than five neighbours join there (a
//   cluster of a few spikes) becomes a null point whose grey is the middle of its neighbourhood.
// A null height gives grey 0 and mask 1, every other pixel mask 0. When the noise is 10 grey levels or
// more, a 3 x 3 median over the pixels that are not null smooths it. Sizes that are not positive
// convert nothing.
// Percentiles, the decoders' second look: a least-squares plane refitted without the points far from
// it, grey 0 and 255 at the 0.5th and 99.5th percentiles of the heights above it, a point further than
// the range outside it that at most two of its neighbours share a null point, and the 3 x 3 median when
// the grey image's own neighbour noise is 10 levels or more. Where the marks take more than a few
// percent of the points, the outermost half percent is the long tail of what stands beyond the code
// (the plate's edge, a shadow, a scratch, print beside it), which the extremes would stretch the range
// to; the plane through every point near it follows a wavy plate as the background alone may not.
// Marks under half a percent are clipped by it: those are Extremes' to read.
enum class HeightGreyRange {
  Extremes,    // the marks keep their profile and the background its noise (decoders of codes)
  Levels,      // solid marks on a plain background (text for a global threshold)
  Percentiles, // the code's share of the points sets the range (the decoders' second look)
};

// `check`, when given, is called before each band of a few dozen rows of every pass over the image,
// and may throw to stop the conversion (a deadline that passed).
zAPI HeightGreyMap HeightsToGrey(const z16s* heights, ptrdiff_t heightStride, int rows, int cols, z8u* grey,
                                 z8u* nullMask, ptrdiff_t greyStride,
                                 HeightGreyRange range = HeightGreyRange::Extremes,
                                 const std::function<void()>& check = {});

} // namespace Nd::Vision

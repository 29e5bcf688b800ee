/*
 * Builds synthetic surface messages for the tests and reads them back. CheckerboardSurface fills a
 * TvSurfaceMsg with a constant height and checkerboard intensities. With no warp it shades each
 * pixel exactly through FieldWaveMean; with a warp it averages 4 x 4 CheckerColour samples taken
 * at warped positions. It writes an offset and scale, and ReadSurface uses those same two values
 * to turn the raw counts of any surface message into millimetres in a SurfaceImage. CheckerColour
 * is the reference colour that both the generator and the tests' pixel checks use.
 */
#include "DistortionFixtures.h"
#include <cmath>
#include <limits>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace DistortionTesting {

// Uses floor rather than truncation so that negative coordinates land in the right field, and the
// +2 then %2 turns C++'s negative remainder into 0 or 1. Example with spacing 1: (-0.5, 0.5) gives
// i = -1, j = 0 and (-1 % 2 + 2) % 2 = 1, which is bright; (0.5, 0.5) gives 0, which is dark.
int CheckerColour(double x, double y, double spacing) {
  const auto i = static_cast<long>(std::floor(x / spacing)), j = static_cast<long>(std::floor(y / spacing));
  return ((i + j) % 2 + 2) % 2;
}

namespace {

// The mean over [a, b] of the wave that is +1 on even fields and -1 on odd ones.
double FieldWaveMean(double a, double b, double spacing) {
  // This is the antiderivative of the square wave, a triangle with period 2·spacing. It rises to
  // spacing over the even field and falls back to 0 over the odd one. With spacing 1: x = 0.5
  // gives 0.5, and x = 1.5 gives 2 − 1.5 = 0.5.
  const auto integral = [spacing](double x) {
    const double t = x - 2 * spacing * std::floor(x / (2 * spacing));
    return t < spacing ? t : 2 * spacing - t;
  };
  // Needs b > a. With spacing 1, the interval [0,1] gives 1, [1,2] gives −1, and [0.5,1.5] gives
  // 0, which is half of each field.
  return (integral(b) - integral(a)) / (b - a);
}

} // namespace

// Returns nullptr if the message cannot be constructed. Otherwise the caller receives the new
// message.
zObject CheckerboardSurface(int columns, int rows, double pitch, double spacing, double height, const Warp& warp) {
  zObject msg = nullptr;
  if (TvSurfaceMsg_Construct(&msg, z16s_Type(), static_cast<zSize>(columns), static_cast<zSize>(rows), true, nullptr) != zOK)
    return nullptr;
  auto* heights = static_cast<z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg, 0)));
  auto* intensity = static_cast<z8u*>(zArray2_Data(TvSurfaceMsg_IntensityArray(msg, 0)));
  // Centres the grid on 0. For example, 400 columns at 0.1 mm give x0 = −19.95. One height count
  // is 0.001 mm, so a height of 12.5 mm is stored as 12500. Heights must fit z16s counts, which is
  // ±32.767 mm at this scale.
  const double x0 = -(columns - 1) * pitch / 2, y0 = -(rows - 1) * pitch / 2, zScale = 0.001;
  constexpr int kSub = 4; // sub-samples per pixel side: edges shade as a camera sees them
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c) {
      // Row-major index, the same layout that ReadSurface and the tests use.
      const size_t i = static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c);
      if (!warp) {
        // Undistorted: the share of the pixel that is bright, exactly (the board is a product of waves).
        const double u = x0 + c * pitch, v = y0 + r * pitch;
        // The product of the two wave means is +1 when both intervals lie in fields of equal
        // parity, which is a dark field for CheckerColour, so share is the bright fraction. A
        // pixel centred on a vertical field edge gets a mean of 0 and a share of 0.5, giving an
        // intensity of 130.
        const double share = 0.5 * (1 - FieldWaveMean(u - pitch / 2, u + pitch / 2, spacing) *
                                            FieldWaveMean(v - pitch / 2, v + pitch / 2, spacing));
        // Intensities run from 40 (dark) to 220 (bright).
        intensity[i] = static_cast<z8u>(std::lround(40 + 180 * share));
        heights[i] = static_cast<z16s>(std::lround(height / zScale));
        continue;
      }
      int bright = 0;
      for (int a = 0; a < kSub; ++a)
        for (int b = 0; b < kSub; ++b) {
          // Sub-sample centres fall at ±0.125 and ±0.375 pitches from the pixel centre, spread
          // evenly over the pixel.
          const double u = x0 + (c + (a + 0.5) / kSub - 0.5) * pitch, v = y0 + (r + (b + 0.5) / kSub - 0.5) * pitch;
          // The warp maps measured to true positions, so each sample takes the ideal board's
          // colour at the point the sensor really sees.
          const auto [x, y] = warp(u, v);
          bright += CheckerColour(x, y, spacing);
        }
      // Integer division truncates. For example, 8 of 16 bright samples give 40 + 1440/16 = 130,
      // and 1 bright sample gives 40 + 11 = 51.
      intensity[i] = static_cast<z8u>(40 + bright * 180 / (kSub * kSub));
      heights[i] = static_cast<z16s>(std::lround(height / zScale));
    }
  // The offset and scale place pixel (c, r) at (x0 + c·pitch, y0 + r·pitch) and turn a count into
  // millimetres.
  TvSurfaceMsg_SetOffset(msg, zPoint3d64f{x0, y0, 0.0});
  TvSurfaceMsg_SetScale(msg, zPoint3d64f{pitch, pitch, zScale});
  return msg;
}

// A null message, or one that is not a surface message, yields the default image: zero size and
// empty vectors.
SurfaceImage ReadSurface(zObject msg) {
  SurfaceImage s;
  if (msg == nullptr || !TvSurfaceMsg_Is(msg)) return s;
  s.columns = static_cast<int>(TvSurfaceMsg_Width(msg));
  s.rows = static_cast<int>(TvSurfaceMsg_Length(msg));
  const zPoint3d64f offset = TvSurfaceMsg_Offset(msg), scale = TvSurfaceMsg_Scale(msg);
  s.x0 = offset.x;
  s.y0 = offset.y;
  s.pitchX = scale.x;
  s.pitchY = scale.y;
  const size_t n = static_cast<size_t>(s.columns) * static_cast<size_t>(s.rows);
  const auto* heights = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg, 0)));
  for (size_t i = 0; i < n; ++i)
    s.z.push_back(heights[i] == z16S_NULL ? std::numeric_limits<double>::quiet_NaN() : offset.z + heights[i] * scale.z);
  // The intensity vector stays empty when the message carries no intensity, which the resampling
  // test rules out before it reads pixels.
  if (TvSurfaceMsg_HasIntensity(msg)) {
    const auto* in = static_cast<const z8u*>(zArray2_Data(TvSurfaceMsg_IntensityArray(msg, 0)));
    s.intensity.assign(in, in + n);
  }
  return s;
}

} // namespace DistortionTesting

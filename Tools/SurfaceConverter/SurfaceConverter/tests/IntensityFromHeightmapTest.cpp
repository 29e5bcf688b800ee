// The intensity generation on small grids whose results are worked out by hand.
#include <cfloat>
#include <vector>
#include <gtest/gtest.h>
#include <Tl/Object.h>
#include <tl/TlTestSupport.h>
#include <zApi/zType.h>

#include "SurfaceConverter.h"

namespace {

using Nd::Tools::GenerateIntensityFromHeightmap;
constexpr int16_t N = z16S_NULL;

Tl::Object Heights(size_t rows, size_t cols, const std::vector<int16_t>& values) {
  Tl::Object a;
  EXPECT_EQ(zArray2_Construct(a.Out(), z16s_Type(), rows, cols, nullptr), zOK);
  std::copy(values.begin(), values.end(), static_cast<int16_t*>(zArray2_Data(a.Get())));
  return a;
}

std::vector<int> Values(zArray2 a) {
  const auto* p = static_cast<const uint8_t*>(zArray2_Data(a));
  return std::vector<int>(p, p + zArray2_Rows(a) * zArray2_Cols(a));
}

std::vector<int> Generate(const Tl::Object& target, zPoint3d64f targetOffset, zPoint3d64f targetScale,
                          const Tl::Object& source, zPoint3d64f sourceOffset, zPoint3d64f sourceScale) {
  Tl::Object result(GenerateIntensityFromHeightmap(target.Get(), targetOffset, targetScale, source.Get(), sourceOffset,
                                                   sourceScale, nullptr));
  EXPECT_EQ(zArray2_Rows(result.Get()), zArray2_Rows(target.Get()));
  EXPECT_EQ(zArray2_Cols(result.Get()), zArray2_Cols(target.Get()));
  return Values(result.Get());
}

struct GridCase {
  const char* name;
  zPoint3d64f targetOffset, targetScale, sourceOffset, sourceScale;
  std::vector<int16_t> target; // 2 x 3
  std::vector<int16_t> source; // 3 x 3
  std::vector<int> expected;   // 2 x 3
};

// Source 3 x 3:   0  10  20 /  30  40  50 /  60  70  80
const std::vector<int16_t> kSource{0, 10, 20, 30, 40, 50, 60, 70, 80};
const std::vector<int16_t> kTarget(6, 1);

const GridCase kGrids[] = {
    // Same grid: R = 0 10 - / 30 40 -  (last column leaves the source) -> (R-0)/40*255.
    {"same grid", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, kSource, {0, 63, 0, 191, 255, 0}},
    // Half the source's pitch in x: R = 0 5 10 / 30 35 40 -> (R-0)/40*255, truncated.
    {"half pitch", {0, 0, 0}, {0.5, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, kSource, {0, 31, 63, 191, 223, 255}},
    // Target shifted by half a source cell in y: R = 15 25 - / 45 55 - -> (R-15)/40*255.
    {"shifted", {0, 0.5, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, kSource, {0, 63, 0, 191, 255, 0}},
    // A null target point gets 0; a null source neighbour removes the points that use it.
    {"nulls", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, {N, 1, 1, 1, 1, 1}, {0, 10, 20, 30, N, 50, 60, 70, 80},
     {0, 0, 0, 0, 0, 0}},
    // Every valid resampled value equal: 0 everywhere, not NaN.
    {"flat", {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, std::vector<int16_t>(9, 7), {0, 0, 0, 0, 0, 0}},
    // Positions far outside the integer range are no value, not undefined behaviour.
    {"far away", {1e300, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, kSource, {0, 0, 0, 0, 0, 0}},
    {"far before", {-1e300, 0, 0}, {1, 1, 1}, {0, 0, 0}, {1, 1, 1}, kTarget, kSource, {0, 0, 0, 0, 0, 0}},
};

TEST(SurfaceConverter_Intensity, GridsWorkedOutByHand) {
  for (const GridCase& c : kGrids) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Generate(Heights(2, 3, c.target), c.targetOffset, c.targetScale, Heights(3, 3, c.source), c.sourceOffset,
                       c.sourceScale),
              c.expected);
  }
}

TEST(SurfaceConverter_Intensity, RefusesUnusableScalesAndArrays) {
  const Tl::Object target = Heights(2, 3, kTarget), source = Heights(3, 3, kSource);
  const zPoint3d64f zero{0, 0, 0}, one{1, 1, 1};
  for (const zPoint3d64f& bad : {zPoint3d64f{0, 1, 1}, zPoint3d64f{1, 0, 1}, zPoint3d64f{NAN, 1, 1},
                                 zPoint3d64f{1, INFINITY, 1}}) {
    EXPECT_TL_THROW(Tl::Object(GenerateIntensityFromHeightmap(target.Get(), zero, one, source.Get(), zero, bad, nullptr)),
                    zERROR_UNSUPPORTED, "");
  }
  Tl::Object bytes;
  ASSERT_EQ(zArray2_Construct(bytes.Out(), z8u_Type(), 3, 3, nullptr), zOK);
  EXPECT_TL_THROW(Tl::Object(GenerateIntensityFromHeightmap(target.Get(), zero, one, bytes.Get(), zero, one, nullptr)),
                  zERROR_UNSUPPORTED, "16-bit");
}

} // namespace

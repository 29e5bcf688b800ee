#include <cstdint>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <Tl/Exception.h>
#include <tl/ExpectTlThrow.h>

#include "ImageConversions.h"
#include "Normalization.h"
#include "OcrTestSupport.h"

namespace {

using namespace Nd::Tools;
using OcrTesting::MakeArray;
using OcrTesting::ReadArray;
using U8Rows = std::vector<std::vector<uint8_t>>;
using S16Rows = std::vector<std::vector<int16_t>>;

constexpr int16_t N = -32768;

struct NormalizeCase {
  const char* name;
  S16Rows heights;
  int16_t lowest, highest;
  U8Rows expected;
};

TEST(SurfaceOcr_Normalization, HeightsMapOntoGreyLevels) {
  const NormalizeCase cases[] = {
      {"range", {{0, 50, 100}, {N, 25, 99}}, 0, 100, {{0, 127, 254}, {255, 63, 251}}},
      // Truncation of 254 * (h - low) / range in single precision.
      {"thirds", {{10, 11, 12, 13}}, 10, 13, {{0, 84, 169, 254}}},
      // A flat region: the lowest is lowered by one, so every point is the highest.
      {"flat", {{7, 7}, {7, N}}, 7, 7, {{254, 254}, {254, 255}}},
      {"negative", {{-200, -100}}, -200, -100, {{0, 254}}},
      // No height was found: nothing is data (not the black image that reads as all text).
      {"none", {{N, N}, {N, N}}, 32767, -32768, {{255, 255}, {255, 255}}},
  };
  for (const auto& c : cases) {
    const Tl::Object in = MakeArray(c.heights);
    const Tl::Object out = NormalizeHeightmap(in.Get(), c.lowest, c.highest, nullptr);
    EXPECT_EQ(ReadArray<uint8_t>(out.Get()), c.expected) << c.name;
  }
}

TEST(SurfaceOcr_Normalization, ResamplingToSquarePixels) {
  struct Case {
    const char* name;
    double sx, sy, factor;
    U8Rows in, expected;
    double pitch;
  };
  const Case cases[] = {
      // Coarser rows: the height doubles, the width stays and the last column turns null.
      {"rows doubled",
       0.1, 0.2, 1.0,
       {{0, 100, 200}, {100, 200, 250}},
       {{0, 100, 255}, {50, 150, 255}, {100, 200, 255}, {100, 200, 255}},
       0.1},
      // A factor of 2 halves the pitch and doubles both sizes; positions on or past the last column
      // are null, positions on or past the last row copy it.
      {"factor 2",
       0.1, 0.1, 2.0,
       {{0, 100}, {200, 40}},
       {{0, 50, 255, 255}, {100, 85, 255, 255}, {200, 120, 255, 255}, {200, 120, 255, 255}},
       0.05},
      // A null input makes every value it touches null.
      {"null spreads",
       0.1, 0.1, 2.0,
       {{0, 100, 255, 100}},
       {{0, 50, 255, 255, 255, 255, 255, 255}, {0, 50, 255, 255, 255, 255, 255, 255}},
       0.05},
      // A factor below 1 shrinks.
      {"factor half", 0.1, 0.1, 0.5, {{0, 10, 20, 30}, {40, 50, 60, 70}}, {{0, 20}}, 0.2},
  };
  for (const auto& c : cases) {
    const Tl::Object in = MakeArray(c.in);
    zPoint3d64f scale{c.sx, c.sy, 0.001};
    const Tl::Object out = ResizeArray8(in.Get(), c.factor, scale, nullptr);
    EXPECT_EQ(ReadArray<uint8_t>(out.Get()), c.expected) << c.name;
    EXPECT_DOUBLE_EQ(scale.x, c.pitch) << c.name;
    EXPECT_DOUBLE_EQ(scale.y, c.pitch) << c.name;
    EXPECT_DOUBLE_EQ(scale.z, 0.001) << c.name;
  }
}

TEST(SurfaceOcr_Normalization, ResamplingRefusesBadPitchesAndHugeImages) {
  const Tl::Object in = MakeArray(U8Rows{{1, 2}, {3, 4}});
  zPoint3d64f zero{0.0, 0.1, 1.0};
  EXPECT_THROW(ResizeArray8(in.Get(), 1.0, zero, nullptr), Tl::Exception);
  zPoint3d64f fine{1e-9, 1.0, 1.0};
  EXPECT_THROW(ResizeArray8(in.Get(), 100.0, fine, nullptr), Tl::Exception);
}

TEST(SurfaceOcr_Normalization, ResamplingIsCappedInBytes) {
  // Far below any count of pixels that an image could not have, and still more memory than a reading
  // may take: 82 x 82 points at a factor of 100 is 8200 x 8200 bytes.
  const Tl::Object in = MakeArray(U8Rows(82, std::vector<uint8_t>(82, 7)));
  zPoint3d64f scale{0.04, 0.04, 0.001};
  EXPECT_TL_THROW(ResizeArray8(in.Get(), 100.0, scale, nullptr), zERROR_MEMORY, "67108864 bytes");
  // A factor of 100 as such is allowed.
  const Tl::Object small = MakeArray(U8Rows(2, std::vector<uint8_t>(2, 7)));
  zPoint3d64f fine{0.04, 0.04, 0.001};
  const Tl::Object out = ResizeArray8(small.Get(), 100.0, fine, nullptr);
  EXPECT_EQ(zArray2_Cols(out.Get()), 200u);
}

TEST(SurfaceOcr_Conversions, ArraysImagesAndMatricesAgree) {
  const U8Rows grey = {{0, 1, 2, 3, 4}, {250, 251, 252, 253, 255}};
  const Tl::Object array = MakeArray(grey);
  PixPtr pix = Array8uToPix(array.Get());
  ASSERT_TRUE(pix);
  EXPECT_EQ(pixGetWidth(pix.get()), 5);
  EXPECT_EQ(pixGetHeight(pix.get()), 2);
  EXPECT_EQ(ReadArray<uint8_t>(Pix8ToArray8u(pix.get(), nullptr).Get()), grey);
  EXPECT_EQ(ReadArray<int16_t>(Pix8ToArray16s(pix.get(), nullptr).Get()),
            (S16Rows{{0, 1, 2, 3, 4}, {250, 251, 252, 253, 255}}));

  const cv::Mat mat = PixToMat(pix.get());
  ASSERT_EQ(mat.rows, 2);
  EXPECT_EQ(mat.at<uint8_t>(1, 3), 253);
  PixPtr back = MatToPix(mat);
  EXPECT_EQ(ReadArray<uint8_t>(Pix8ToArray8u(back.get(), nullptr).Get()), grey);

  PixPtr binary = OcrTesting::Binary({"#..#", ".##."});
  EXPECT_EQ(ReadArray<uint8_t>(Pix1ToArray8u(binary.get(), nullptr).Get()), (U8Rows{{255, 0, 0, 255}, {0, 255, 255, 0}}));
  EXPECT_EQ(ReadArray<int16_t>(Pix1ToArray16s(binary.get(), nullptr).Get()), (S16Rows{{1, 0, 0, 1}, {0, 1, 1, 0}}));
}

TEST(SurfaceOcr_Conversions, NothingToConvertGivesNoImage) {
  const Tl::Object empty = MakeArray(U8Rows{});
  EXPECT_FALSE(Array8uToPix(empty.Get()));
  EXPECT_FALSE(Array8uToPix(nullptr));
  EXPECT_FALSE(MatToPix(cv::Mat()));
  EXPECT_FALSE(MatToPix(cv::Mat::zeros(2, 2, CV_16UC1)));
  EXPECT_TRUE(PixToMat(nullptr).empty());
  PixPtr grey = OcrTesting::Grey({{1, 2}});
  EXPECT_THROW(Pix1ToArray8u(grey.get(), nullptr), Tl::Exception);
  EXPECT_THROW(Pix8ToArray8u(nullptr, nullptr), Tl::Exception);
}

} // namespace

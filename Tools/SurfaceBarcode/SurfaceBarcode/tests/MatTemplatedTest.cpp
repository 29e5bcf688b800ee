/*
 * Checks MatTemplatedz8u, an 8-bit image holding a pixel matrix, a mask of null pixels and a world
 * offset and scale. The checks cover in-place pixel operations, geometry changes, copies and
 * construction from surface regions. The table test builds each image with Image, runs one
 * operation on it and checks the pixels, mask or geometry. Later tests build TvSurfaceMsg
 * surfaces, directly or through HeightSurface and MarkedPlate, cut windows from them with
 * Region3d, and turn 16-bit height images into 8-bit ones by assignment. The reuse test assigns
 * and calls Load repeatedly on one object to show that nothing carries over.
 */
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <tl/TlTestSupport.h>
#include <TlVision/TlVision.h>
#include <zApi/zType.h>
#include "MatTemplated.h"

namespace {

using Nd::Vision::BinarizationMethod;
using Nd::Vision::MatTemplatedz8u;
using Nd::Vision::MatTemplatedz16s;
using Nd::Vision::Region3d;

MatTemplatedz8u Image(int rows, int cols, uint8_t value, zPoint3d64f offset = {0, 0, 0}, zPoint3d64f scale = {1, 1, 1}) {
  // The cast to size_t comes before the multiply, so rows * cols is computed without int overflow.
  std::vector<uint8_t> px(static_cast<size_t>(rows) * cols, value);
  return MatTemplatedz8u(rows, cols, px.data(), offset, scale);
}

// Reads the pixel matrix only, never the mask.
uint8_t At(const MatTemplatedz8u& m, int r, int c) { return m.GetMat().at<uint8_t>(r, c); }

// Each case makes a fresh image, applies one operation and checks the result, so no case sees
// another's output.
TEST(SurfaceBarcode_MatTemplated, OperationsTable) {
  struct Case {
    std::string name;
    std::function<MatTemplatedz8u()> make;
    std::function<void(MatTemplatedz8u&)> op;
    std::function<void(const MatTemplatedz8u&)> check;
  };
  const Case cases[] = {
      {"Binarize at 128", [] {
         // 127, 128 and 255 sit just below, at and above the threshold, so the check shows that a
         // pixel equal to it becomes 255.
         MatTemplatedz8u m = Image(1, 3, 0);
         m.GetMat().at<uint8_t>(0, 0) = 127;
         m.GetMat().at<uint8_t>(0, 1) = 128;
         m.GetMat().at<uint8_t>(0, 2) = 255;
         return m;
       },
       [](MatTemplatedz8u& m) { m.Binarize(128); },
       [](const MatTemplatedz8u& m) {
         EXPECT_EQ(At(m, 0, 0), 0);
         EXPECT_EQ(At(m, 0, 1), 255);
         EXPECT_EQ(At(m, 0, 2), 255);
       }},
      {"Negate", [] {
         MatTemplatedz8u m = Image(1, 2, 0);
         m.GetMat().at<uint8_t>(0, 1) = 200;
         return m;
       },
       [](MatTemplatedz8u& m) { m.Negate(); },
       [](const MatTemplatedz8u& m) {
         // Negation maps v to 255 - v: 0 becomes 255 and 200 becomes 55.
         EXPECT_EQ(At(m, 0, 0), 255);
         EXPECT_EQ(At(m, 0, 1), 55);
       }},
      {"FlipY moves the origin by the whole row count", [] {
         // 100 rows at y scale 0.1 span 10 world units, so flipping moves the y offset from 0 to
         // 100 * 0.1 = 10 and makes the scale -0.1. Both the pixel in row 0 and the mask pixel
         // must land in row 99.
         MatTemplatedz8u m = Image(100, 3, 0, {0, 0, 0}, {1, 0.1, 1});
         m.GetMat().at<uint8_t>(0, 0) = 9;
         m.GetMaskMat().at<uint8_t>(0, 1) = 1;
         return m;
       },
       [](MatTemplatedz8u& m) { m.FlipY(); },
       [](const MatTemplatedz8u& m) {
         EXPECT_DOUBLE_EQ(m.Offset().y, 10.0);
         EXPECT_DOUBLE_EQ(m.Scale().y, -0.1);
         EXPECT_EQ(At(m, 99, 0), 9);
         EXPECT_EQ(m.GetMaskMat().at<uint8_t>(99, 1), 1);
       }},
      {"Resize keeps the world extent", [] { return Image(100, 300, 50, {1, 2, 3}, {0.2, 0.4, 1}); },
       [](MatTemplatedz8u& m) {
         // cv::Size takes width first: 300 columns become 600 and 100 rows become 200. The x scale
         // therefore halves from 0.2 to 0.1 and the y scale from 0.4 to 0.2, while the offsets
         // stay put.
         cv::Size s(600, 200);
         m.Resize(s);
       },
       [](const MatTemplatedz8u& m) {
         EXPECT_EQ(m.GetSize(), cv::Size(600, 200));
         EXPECT_EQ(m.GetMaskMat().size(), cv::Size(600, 200));
         EXPECT_DOUBLE_EQ(m.Scale().x, 0.1);
         EXPECT_DOUBLE_EQ(m.Scale().y, 0.2);
         EXPECT_EQ(m.Offset().x, 1);
         EXPECT_EQ(m.Offset().z, 3);
         // Row 150, column 500 lies only in the enlarged image and must hold the uniform 50.
         EXPECT_EQ(At(m, 150, 500), 50);
       }},
      {"AdaptiveThresholdC with a block larger than the image does nothing", [] { return Image(40, 100, 77); },
       [](MatTemplatedz8u& m) { m.AdaptiveThresholdC(41, 1.4); },
       [](const MatTemplatedz8u& m) { EXPECT_EQ(cv::countNonZero(m.GetMat() != 77), 0); }},
      {"AdaptiveThresholdC on a flat window thresholds with C = 0", [] { return Image(60, 60, 100); },
       [](MatTemplatedz8u& m) { m.AdaptiveThresholdC(41, 1.4); },
       // Every pixel equals its mean: not above it, so all 0 (a C above 0 would make them 255).
       [](const MatTemplatedz8u& m) { EXPECT_EQ(cv::countNonZero(m.GetMat()), 0); }},
      {"AdaptiveThresholdC in place equals OpenCV's threshold into a new image", [] {
         // Features outside the flat centre window, so that C = 0.
         MatTemplatedz8u m = Image(100, 100, 100);
         // A dark bar in columns 5 to 9, rows 10 to 89.
         m.GetMat()(cv::Rect(5, 10, 5, 80)).setTo(30);
         // A bright square in columns 85 to 90, rows 20 to 25.
         m.GetMat()(cv::Rect(85, 20, 6, 6)).setTo(200);
         return m;
       },
       [](MatTemplatedz8u& m) { m.AdaptiveThresholdC(41, 1.4); },
       [](const MatTemplatedz8u& m) {
         cv::Mat source(100, 100, CV_8UC1, cv::Scalar(100)), expected;
         source(cv::Rect(5, 10, 5, 80)).setTo(30);
         source(cv::Rect(85, 20, 6, 6)).setTo(200);
         // The expected image is OpenCV's Gaussian adaptive threshold with block 41 and C = 0,
         // written into a separate matrix.
         cv::adaptiveThreshold(source, expected, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, 41, 0);
         EXPECT_EQ(cv::countNonZero(m.GetMat() != expected), 0);
         EXPECT_EQ(At(m, 50, 11), 255) << "the ground beside the dark bar";
         EXPECT_EQ(At(m, 50, 7), 0);
       }},
      {"Open with 19 x 19 whitens a 9-pixel border band", [] { return Image(60, 60, 0); },
       [](MatTemplatedz8u& m) {
         // On an all-black 60 x 60 image the check expects white only within (19 - 1) / 2 = 9
         // pixels of each edge: row 8 white and row 9 black, column 51 white and column 50 black.
         cv::Size k(19, 19);
         m.Open(k);
       },
       [](const MatTemplatedz8u& m) {
         EXPECT_EQ(At(m, 8, 30), 255);
         EXPECT_EQ(At(m, 30, 51), 255);
         EXPECT_EQ(At(m, 9, 30), 0);
         EXPECT_EQ(At(m, 30, 50), 0);
       }},
      {"Erode and Dilate leave the border alone", [] {
         MatTemplatedz8u m = Image(20, 20, 0);
         // A 5 x 5 white square at rows and columns 5 to 9.
         m.GetMat()(cv::Rect(5, 5, 5, 5)).setTo(255);
         m.GetMat()(cv::Rect(0, 15, 20, 5)).setTo(255); // white along the bottom edge
         return m;
       },
       [](MatTemplatedz8u& m) {
         cv::Size k(3, 3);
         m.Erode(k);
       },
       [](const MatTemplatedz8u& m) {
         // A 3 x 3 erosion shrinks the square to its 3 x 3 core, so rows 0 to 11 hold 9 white
         // pixels. The bottom band starts at row 15 and stays out of that count.
         EXPECT_EQ(cv::countNonZero(m.GetMat()(cv::Rect(0, 0, 20, 12))), 9);
         EXPECT_EQ(At(m, 19, 0), 255) << "the border does not erode";
       }},
      {"Dilate grows a square", [] {
         MatTemplatedz8u m = Image(20, 20, 0);
         // A 3 x 3 dilation grows the 5 x 5 square by one pixel on each side, to 7 x 7 = 49 white
         // pixels.
         m.GetMat()(cv::Rect(5, 5, 5, 5)).setTo(255);
         return m;
       },
       [](MatTemplatedz8u& m) {
         cv::Size k(3, 3);
         m.Dilate(k);
       },
       [](const MatTemplatedz8u& m) { EXPECT_EQ(cv::countNonZero(m.GetMat()), 49); }},
      {"Median blur removes salt", [] {
         MatTemplatedz8u m = Image(11, 11, 30);
         // A single bright pixel among 25 values of 30 in the 5 x 5 window is outvoted by the
         // median.
         m.GetMat().at<uint8_t>(5, 5) = 255;
         return m;
       },
       [](MatTemplatedz8u& m) {
         cv::Size k(5, 5);
         m.Blur(k);
       },
       [](const MatTemplatedz8u& m) { EXPECT_EQ(At(m, 5, 5), 30); }},
      {"Otsu splits two levels", [] {
         MatTemplatedz8u m = Image(10, 10, 50);
         // Columns 0 to 4 are 200 and columns 5 to 9 are 50, so the bright half should become 255
         // and the dark half 0.
         m.GetMat()(cv::Rect(0, 0, 5, 10)).setTo(200);
         return m;
       },
       [](MatTemplatedz8u& m) {
         cv::Size k(5, 5);
         m.Otsu(k);
       },
       [](const MatTemplatedz8u& m) {
         EXPECT_EQ(At(m, 0, 0), 255);
         EXPECT_EQ(At(m, 0, 9), 0);
       }},
      {"Sauvola marks a dark stroke on light ground", [] {
         MatTemplatedz8u m = Image(40, 40, 220);
         // A stroke of 30 in columns 18 to 21 on ground of 220. Column 19 lies in the stroke and
         // column 10 on the ground.
         m.GetMat()(cv::Rect(18, 5, 4, 30)).setTo(30);
         return m;
       },
       [](MatTemplatedz8u& m) { m.niBlackThreshold(255, 0, 21, 0.2, BinarizationMethod::Sauvola, 0); },
       [](const MatTemplatedz8u& m) {
         EXPECT_EQ(At(m, 20, 19), 0);
         EXPECT_EQ(At(m, 20, 10), 255);
       }},
      {"Inpaint fills null pixels and clears the mask", [] {
         MatTemplatedz8u m = Image(9, 9, 100);
         // The centre 3 x 3 block is zeroed and masked, so the mask, not the pixel value, marks
         // what must be filled from the surrounding 100s.
         m.GetMat()(cv::Rect(3, 3, 3, 3)).setTo(0);
         m.GetMaskMat()(cv::Rect(3, 3, 3, 3)).setTo(1);
         return m;
       },
       [](MatTemplatedz8u& m) { m.Inpaint(); },
       [](const MatTemplatedz8u& m) {
         EXPECT_EQ(At(m, 4, 4), 100);
         EXPECT_EQ(cv::countNonZero(m.GetMaskMat()), 0);
       }},
  };
  for (const Case& c : cases) {
    // Tags any failure inside the loop with the case's name.
    SCOPED_TRACE(c.name);
    MatTemplatedz8u m = c.make();
    c.op(m);
    c.check(m);
  }
}

TEST(SurfaceBarcode_MatTemplated, EmptyImagesCopiesAndWorldMapping) {
  // A default image has no pixels. Inpaint and Negate must accept it without throwing, while
  // Resize raises cv::Exception.
  MatTemplatedz8u empty;
  EXPECT_TRUE(empty.GetMat().empty());
  EXPECT_EQ(empty.GetSize(), cv::Size(0, 0));
  empty.Inpaint();
  empty.Negate();
  cv::Size s(10, 10);
  EXPECT_THROW(empty.Resize(s), cv::Exception);

  MatTemplatedz8u a = Image(2, 2, 5, {1, 2, 3}, {0.5, 0.25, 2});
  // b is negated and a is then checked, so the copy must own separate pixels.
  MatTemplatedz8u b(a);
  b.Negate();
  EXPECT_EQ(At(a, 0, 0), 5) << "copies are deep";
  // World = offset + pixel * scale per axis: x 1 + 4 * 0.5 = 3, y 2 + 8 * 0.25 = 4, z 3 + 1 * 2 =
  // 5.
  const zPoint3d32f w = a.PixelToWorld(4, 8, 1);
  EXPECT_EQ(w.x, 3.0f);
  EXPECT_EQ(w.y, 4.0f);
  EXPECT_EQ(w.z, 5.0f);
  // Asking for a 200 x 200 destination also gives the mask that size, as the next check shows.
  EXPECT_EQ(a.GetDestinationMat(cv::Size(200, 200)).size(), cv::Size(200, 200));
  EXPECT_EQ(a.GetMaskMat().size(), cv::Size(200, 200));

  // 100000 x 100000 is 1e10 pixels, which Resize must refuse with zERROR_RANGE.
  cv::Size huge(100000, 100000);
  EXPECT_TL_THROW(a.Resize(huge), zERROR_RANGE, "refused");
}

TEST(SurfaceBarcode_MatTemplated, RefusedThresholdsChangeNothing) {
  MatTemplatedz8u m = Image(10, 10, 80);
  // 7 is no BinarizationMethod value. The second argument 5 below is a threshold type that must be
  // refused.
  EXPECT_THROW(m.niBlackThreshold(255, 0, 5, 0.2, static_cast<BinarizationMethod>(7), 0), cv::Exception);
  try {
    m.niBlackThreshold(255, 5, 5, 0.2, BinarizationMethod::Niblack, 0);
    FAIL() << "type 5 must be refused";
  } catch (const cv::Exception& e) {
    EXPECT_NE(e.err.find("Unknown threshold type"), std::string::npos);
  }
  // The refused calls leave every pixel at 80.
  EXPECT_EQ(cv::countNonZero(m.GetMat() != 80), 0);
}

TEST(SurfaceBarcode_MatTemplated, ImagesFromSurfaceRegions) {
  Tl::Object s;
  // 10 columns by 8 rows. The offset (100, 200, 5) and scale (0.5, 0.5, 0.01) are set next.
  // Heights are 100 + 10 * row + column and intensities are 10 * row + column. The height at row
  // 2, column 2 is set to -32768, which the checks treat as null.
  ASSERT_EQ(TvSurfaceMsg_Construct(s.Out(), z16s_Type(), 10, 8, 1, nullptr), zOK);
  TvSurfaceMsg_SetOffset(s.Get(), {100, 200, 5});
  TvSurfaceMsg_SetScale(s.Get(), {0.5, 0.5, 0.01});
  zArray2 h = TvSurfaceMsg_PointsArray(s.Get(), 0);
  zArray2 in = TvSurfaceMsg_IntensityArray(s.Get(), 0);
  for (zSize r = 0; r < 8; ++r)
    for (zSize c = 0; c < 10; ++c) {
      *static_cast<z16s*>(zArray2_Item(h, r, c)) = static_cast<z16s>(100 + r * 10 + c);
      *static_cast<z8u*>(zArray2_Item(in, r, c)) = static_cast<z8u>(r * 10 + c);
    }
  *static_cast<z16s*>(zArray2_Item(h, 2, 2)) = -32768;

  // Corner style: x 101 .. 103 holds columns 2, 3, 4 (the far edge is outside).
  const Region3d<double> region{101, 201, 0, 1.5, 1.0, 1, 0, 0, 0};
  // Columns start at (101 - 100) / 0.5 = 2 and the width gives 1.5 / 0.5 = 3 of them. Rows start
  // at (201 - 200) / 0.5 = 2 and the height gives 1 / 0.5 = 2. Pixel (0, 0) is therefore surface
  // row 2, column 2: intensity 22 and a null height.
  MatTemplatedz8u grey(s.Get(), region);
  ASSERT_EQ(grey.GetSize(), cv::Size(3, 2));
  EXPECT_EQ(At(grey, 0, 0), 22);
  EXPECT_EQ(grey.GetMaskMat().at<uint8_t>(0, 0), 1) << "a null height is a null pixel";
  EXPECT_DOUBLE_EQ(grey.Offset().x, 101);
  EXPECT_DOUBLE_EQ(grey.Scale().x, 0.5);

  // The same window read as heights. Assigning it to an 8-bit image converts the heights to grey.
  MatTemplatedz16s heights(s.Get(), region);
  MatTemplatedz8u fromHeights;
  fromHeights = heights;
  ASSERT_EQ(fromHeights.GetSize(), cv::Size(3, 2));
  // Heights 100 + 10 row + column lie on a plane: nothing above it, every grey 0; z is the plane at
  // the window's centre (row 2.5, column 3: 128).
  EXPECT_EQ(cv::countNonZero(fromHeights.GetMat()), 0);
  EXPECT_EQ(fromHeights.GetMaskMat().at<uint8_t>(0, 0), 1);
  // Only the one null height is masked.
  EXPECT_EQ(cv::countNonZero(fromHeights.GetMaskMat()), 1);
  EXPECT_NEAR(fromHeights.Offset().z, 5 + 1.28, 1e-9);

  // x 500 lies far beyond the surface's x range of 100 to 104.5, so the window is empty, as is a
  // default Region3d.
  const Region3d<double> beside{500, 201, 0, 2, 2, 1, 0, 0, 0};
  EXPECT_EQ(MatTemplatedz8u(s.Get(), beside).GetSize(), cv::Size(0, 0));
  const Region3d<double> unplaced;
  EXPECT_EQ(MatTemplatedz8u(s.Get(), unplaced).GetSize(), cv::Size(0, 0));
  MatTemplatedz8u none;
  // Assigning an empty height image must leave the 8-bit target empty.
  none = MatTemplatedz16s(s.Get(), beside);
  EXPECT_TRUE(none.GetMat().empty());
}

// A surface of `cols` x `rows` points whose heights are `heights` (row order) with an intensity layer.
Tl::Object HeightSurface(zSize cols, zSize rows, const std::vector<z16s>& heights) {
  Tl::Object s;
  // Scale 1 per point and 0.01 per raw height unit, with the offset left as constructed.
  EXPECT_EQ(TvSurfaceMsg_Construct(s.Out(), z16s_Type(), cols, rows, 1, nullptr), zOK);
  TvSurfaceMsg_SetScale(s.Get(), {1, 1, 0.01});
  zArray2 h = TvSurfaceMsg_PointsArray(s.Get(), 0);
  // Heights are written in row order through the raw data pointer.
  for (zSize i = 0; i < heights.size(); ++i) static_cast<z16s*>(zArray2_Data(h))[i] = heights[i];
  // Every intensity is 7, so intensity checks can tell it from converted heights.
  for (zSize i = 0; i < cols * rows; ++i) static_cast<z8u*>(zArray2_Data(TvSurfaceMsg_IntensityArray(s.Get(), 0)))[i] = 7;
  return s;
}

// Marks of 2 x 2 points, 200 raw units deep, on every third diagonal of such blocks, on a plate
// tilted by `slope` raw units per point.
std::vector<z16s> MarkedPlate(zSize cols, zSize rows, double slope) {
  // A point is in a mark when its 2 x 2 block index (r / 2 + c / 2) is a multiple of 3. For
  // example r = 0, c = 0 gives 1000 - 200 = 800 on the flat plate. With slope 25, r = 1, c = 3 has
  // block sum 1 and gives 1000 + 25 * 5 = 1125.
  std::vector<z16s> h;
  for (zSize r = 0; r < rows; ++r)
    for (zSize c = 0; c < cols; ++c)
      h.push_back(static_cast<z16s>(std::lround(1000 + slope * static_cast<double>(c + 2 * r) - ((r / 2 + c / 2) % 3 ? 0 : 200))));
  return h;
}

TEST(SurfaceBarcode_MatTemplated, HeightWindowsGiveTheImageOfAFlatPlate) {
  // A window inside a wider surface: its rows lie a whole surface row apart.
  const Region3d<double> window{2, 1, 0, 5, 6, 1, 0, 0, 0};
  const Tl::Object flat = HeightSurface(10, 8, MarkedPlate(10, 8, 0));
  const Tl::Object tilted = HeightSurface(10, 8, MarkedPlate(10, 8, 25));
  MatTemplatedz8u a, b;
  a = MatTemplatedz16s(flat.Get(), window);
  b = MatTemplatedz16s(tilted.Get(), window);
  ASSERT_EQ(a.GetSize(), cv::Size(5, 6));
  const cv::Mat pa = a.GetMat(), pb = b.GetMat();
  for (int r = 0; r < 6; ++r)
    for (int c = 0; c < 5; ++c) {
      // The same block rule as MarkedPlate, shifted by the window's origin.
      const bool mark = ((r + 1) / 2 + (c + 2) / 2) % 3 == 0;
      EXPECT_EQ(pa.at<uint8_t>(r, c), mark ? 0 : 255) << r << ", " << c;
      // The tilted plate must give the same image as the flat one.
      EXPECT_EQ(pb.at<uint8_t>(r, c), mark ? 0 : 255) << r << ", " << c;
    }
  // Grey 255 stands for the marks' depth above them.
  EXPECT_NEAR(a.Scale().z, 0.01 * 200 / 255, 1e-12);
}

TEST(SurfaceBarcode_MatTemplated, ReusedMatricesCarryNothingOver) {
  const Region3d<double> whole{0, 0, 0, 100, 100, 1, 0, 0, 0};
  const Region3d<double> beside{500, 500, 0, 2, 2, 1, 0, 0, 0};
  // The null is at index 1, which is row 0, column 1.
  const Tl::Object holed = HeightSurface(2, 2, {10, -32768, 30, 40});
  const Tl::Object plain = HeightSurface(2, 2, {10, 20, 30, 40});
  // 32-bit heights: the 8-bit image reads no null points from them.
  Tl::Object noHeights;
  ASSERT_EQ(TvSurfaceMsg_Construct(noHeights.Out(), z32s_Type(), 2, 2, 1, nullptr), zOK);
  TvSurfaceMsg_SetScale(noHeights.Get(), {1, 1, 0.01});
  cv::Mat(2, 2, CV_8UC1, zArray2_Data(TvSurfaceMsg_IntensityArray(noHeights.Get(), 0))).setTo(7);
  // Only plain gets an offset, so an x offset of 5 in the result shows its geometry was taken.
  TvSurfaceMsg_SetOffset(plain.Get(), {5, 6, 0});

  // Copies over an image of the same shape: pixels, mask and geometry all replaced, and still deep.
  MatTemplatedz8u target = Image(2, 2, 99, {1, 1, 1}, {3, 3, 3});
  // The target starts fully masked with other pixels and geometry, so every check below shows a
  // replacement.
  target.GetMaskMat().setTo(1);
  MatTemplatedz8u source = Image(2, 2, 4, {7, 8, 9}, {0.5, 0.5, 1});
  target = source;
  EXPECT_EQ(cv::countNonZero(target.GetMat() != 4), 0);
  EXPECT_EQ(cv::countNonZero(target.GetMaskMat()), 0);
  EXPECT_EQ(target.Offset().x, 7);
  EXPECT_EQ(target.Scale().x, 0.5);
  // The source is changed after the assignment to prove the target does not share its pixels.
  source.Negate();
  EXPECT_EQ(At(target, 0, 0), 4) << "a reused copy is still a copy";
  target = MatTemplatedz8u();
  EXPECT_TRUE(target.GetMat().empty()) << "an empty source empties the target";

  // Heights over a used image: the null of the first surface must not stay masked.
  MatTemplatedz8u grey;
  grey = MatTemplatedz16s(holed.Get(), whole);
  // The null at row 0, column 1 is masked, and the next assignment must clear it.
  EXPECT_EQ(grey.GetMaskMat().at<uint8_t>(0, 1), 1);
  grey = MatTemplatedz16s(plain.Get(), whole);
  EXPECT_EQ(cv::countNonZero(grey.GetMaskMat()), 0);
  // Heights 10, 20, 30 and 40 fit the plane 10 + 10 * column + 20 * row exactly, so no point
  // stands above it.
  EXPECT_EQ(cv::countNonZero(grey.GetMat()), 0) << "heights on a plane: all base";
  EXPECT_EQ(grey.Offset().x, 5);
  grey = MatTemplatedz16s(plain.Get(), beside);
  EXPECT_TRUE(grey.GetMat().empty());

  // Intensities over a used image, the same.
  MatTemplatedz8u loaded;
  // Load reads intensities: the null height still masks row 0, column 1.
  loaded.Load(holed.Get(), whole);
  EXPECT_EQ(loaded.GetMaskMat().at<uint8_t>(0, 1), 1);
  loaded.Load(noHeights.Get(), whole);
  EXPECT_EQ(cv::countNonZero(loaded.GetMaskMat()), 0) << "no heights: no null points";
  // 7 is the intensity HeightSurface writes and noHeights copies.
  EXPECT_EQ(At(loaded, 1, 1), 7);
  loaded.Load(plain.Get(), beside);
  EXPECT_TRUE(loaded.GetMat().empty());
  // After the empty load the offset is back to 0 and the scale to 1.
  EXPECT_EQ(loaded.Offset().x, 0) << "an empty image keeps no geometry of the last one";
  EXPECT_EQ(loaded.Scale().x, 1);
}

} // namespace

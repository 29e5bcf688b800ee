// The distortion tree's checkerboard alignment alone: corners placed where the board has them, whatever
// the pitch, field size and sampling, and a known warp undone by the fitted model.
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <utility>
#include <vector>
#include <gtest/gtest.h>
#include <TlVision/TlVision.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <topo/TopoTestHooks.h>
#include "Distortion.h"

using ZykTopo::BoardCorner;
using ZykTopo::SurfaceGrid;

namespace {

constexpr double kDark = 30, kBright = 230;

// The integral from 0 to x of the square wave that is +1 on even fields and -1 on odd ones.
double SquareWaveIntegral(double x, double spacing) {
  const double t = x - 2 * spacing * std::floor(x / (2 * spacing));
  return t < spacing ? t : 2 * spacing - t;
}

// The square wave's mean over [a, b]; its value at a when the span is empty.
double SquareWaveMean(double a, double b, double spacing) {
  if (b - a <= 0) return static_cast<long>(std::floor(a / spacing)) % 2 == 0 ? 1.0 : -1.0;
  return (SquareWaveIntegral(b, spacing) - SquareWaveIntegral(a, spacing)) / (b - a);
}

// A flat height map of `columns` x `rows` at `pitch` whose intensities show an undistorted checkerboard
// with corners on multiples of `spacing`; `x0`, `y0` place its first pixel. Each pixel shows the board's
// mean over its area (`area`) or the colour at its centre (as the simulator renders).
SurfaceGrid Board(int columns, int rows, double pitch, double spacing, double x0, double y0, bool area) {
  SurfaceGrid g;
  g.columns = columns;
  g.rows = rows;
  g.x0 = x0;
  g.y0 = y0;
  g.pitchX = g.pitchY = pitch;
  g.z.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 1.0);
  g.intensity.resize(g.z.size());
  const double half = area ? pitch / 2 : 0.0;
  for (int r = 0; r < rows; ++r) {
    const double y = y0 + r * pitch;
    const double sy = SquareWaveMean(y - half, y + half, spacing);
    for (int c = 0; c < columns; ++c) {
      const double x = x0 + c * pitch;
      const double bright = 0.5 * (1 - SquareWaveMean(x - half, x + half, spacing) * sy);
      g.intensity[static_cast<size_t>(r) * static_cast<size_t>(columns) + static_cast<size_t>(c)] =
          std::round(kDark + (kBright - kDark) * bright);
    }
  }
  return g;
}

using Warp = std::function<std::pair<double, double>(double u, double v)>;

// The same board seen through `warp` (measured -> true), each pixel the mean of 8 x 8 samples.
SurfaceGrid WarpedBoard(int size, double pitch, double spacing, const Warp& warp) {
  SurfaceGrid g = Board(size, size, pitch, spacing, -(size - 1) * pitch / 2, -(size - 1) * pitch / 2, true);
  constexpr int kSub = 8;
  for (int r = 0; r < size; ++r)
    for (int c = 0; c < size; ++c) {
      int bright = 0;
      for (int a = 0; a < kSub; ++a)
        for (int b = 0; b < kSub; ++b) {
          const auto [x, y] = warp(g.x0 + (c + (a + 0.5) / kSub - 0.5) * pitch, g.y0 + (r + (b + 0.5) / kSub - 0.5) * pitch);
          bright += static_cast<int>(((static_cast<long>(std::floor(x / spacing)) + static_cast<long>(std::floor(y / spacing))) % 2 + 2) % 2);
        }
      g.intensity[static_cast<size_t>(r) * static_cast<size_t>(size) + static_cast<size_t>(c)] =
          std::round(kDark + (kBright - kDark) * bright / (kSub * kSub));
    }
  return g;
}

// The model's correction (how far it moves a point from where `truth` says it is) at points across the
// corners' extent shrunk by half a field: the largest and the rms.
struct Error {
  double largest = 0, rms = 0;
};
Error ModelError(const ZykTopo::DistortionData& d, const std::vector<BoardCorner>& corners, double spacing,
                 const Warp& truth) {
  double uLo = corners.front().u, uHi = uLo, vLo = corners.front().v, vHi = vLo;
  for (const BoardCorner& k : corners) {
    uLo = std::min(uLo, k.u);
    uHi = std::max(uHi, k.u);
    vLo = std::min(vLo, k.v);
    vHi = std::max(vHi, k.v);
  }
  Error e;
  double squares = 0;
  int n = 0;
  for (int i = 0; i <= 20; ++i)
    for (int j = 0; j <= 20; ++j) {
      const double u = uLo + spacing / 2 + i * (uHi - uLo - spacing) / 20, v = vLo + spacing / 2 + j * (vHi - vLo - spacing) / 20;
      const auto [x, y] = ZykTopo::Forward(d, u, v);
      const auto [tx, ty] = truth(u, v);
      const double off = std::hypot(x - tx, y - ty);
      e.largest = std::max(e.largest, off);
      squares += off * off;
      ++n;
    }
  e.rms = std::sqrt(squares / n);
  return e;
}

const Warp kIdentity = [](double u, double v) { return std::make_pair(u, v); };

} // namespace

// An undistorted board needs no correction, whatever the pitch (whether a quarter field is a whole
// number of pixels or not), the field size and where the pixels lie against the corners.
TEST(Distortion_Corners, AnUndistortedBoardNeedsNoCorrection) {
  const double pitches[] = {0.04, 0.05, 0.0625, 0.08, 0.1, 0.11, 0.125, 0.2};
  const double fields[] = {2.0, 5.0, 10.0};
  for (const double spacing : fields)
    for (const double pitch : pitches) {
      // Four fields across, the first pixel at an odd place against the board.
      const int size = static_cast<int>(std::lround(4 * spacing / pitch));
      const double x0 = -(size - 1) * pitch / 2 + 0.37 * pitch, y0 = -(size - 1) * pitch / 2 - 0.21 * pitch;
      SCOPED_TRACE(testing::Message() << "field " << spacing << " mm, pitch " << pitch << " mm");
      const SurfaceGrid board = Board(size, size, pitch, spacing, x0, y0, true);
      const std::vector<BoardCorner> corners = ZykTopo::FindBoardCorners(board, spacing, 0);
      ASSERT_EQ(corners.size(), 9u);
      for (const BoardCorner& k : corners) {
        EXPECT_NEAR(k.u, std::round(k.u / spacing) * spacing, 0.02 * pitch);
        EXPECT_NEAR(k.v, std::round(k.v / spacing) * spacing, 0.02 * pitch);
      }
      ZykTopo::DistortionData d;
      ASSERT_EQ(ZykTopo::FitDistortion(corners, spacing, 2, d), "");
      EXPECT_LT(ModelError(d, corners, spacing, kIdentity).largest, 0.005);
    }
}

// A board whose pixels show the colour at their centres: a corner lies midway between the pixels that
// differ, and on a grid that puts the corners midway between pixel centres the correction vanishes.
TEST(Distortion_Corners, APointSampledBoardCentredOnItsCornersNeedsNoCorrection) {
  for (const double pitch : {0.05, 0.0625, 0.1, 0.125, 0.2}) {
    SCOPED_TRACE(testing::Message() << "pitch " << pitch << " mm");
    const SurfaceGrid board = Board(600, 600, pitch, 5.0, -299.5 * pitch, -299.5 * pitch, false);
    const std::vector<BoardCorner> corners = ZykTopo::FindBoardCorners(board, 5.0, 6);
    ASSERT_GE(corners.size(), 25u);
    ZykTopo::DistortionData d;
    ASSERT_EQ(ZykTopo::FitDistortion(corners, 5.0, 2, d), "");
    EXPECT_LT(ModelError(d, corners, 5.0, kIdentity).largest, 0.005);
  }
}

// A smooth quadratic warp of about 0.7 mm rms over the board is undone to a few micrometres.
TEST(Distortion_Corners, AKnownWarpIsUndone) {
  const Warp warp = [](double u, double v) {
    return std::make_pair(u + 0.0015 * u * u - 0.001 * u * v + 0.01 * v, v + 0.002 * v * v + 0.0008 * u * u - 0.01 * u);
  };
  constexpr double kPitch = 0.1, kSpacing = 5.0;
  const SurfaceGrid board = WarpedBoard(500, kPitch, kSpacing, warp);
  const std::vector<BoardCorner> corners = ZykTopo::FindBoardCorners(board, kSpacing, 6);
  ASSERT_GE(corners.size(), 49u);
  double squares = 0;
  for (const BoardCorner& k : corners) {
    const auto [x, y] = warp(k.u, k.v);
    squares += std::pow(std::hypot(x - k.u, y - k.v), 2);
  }
  EXPECT_GT(std::sqrt(squares / static_cast<double>(corners.size())), 0.5) << "the warp is a large one";
  ZykTopo::DistortionData d;
  ASSERT_EQ(ZykTopo::FitDistortion(corners, kSpacing, 2, d), "");
  EXPECT_LT(ModelError(d, corners, kSpacing, warp).rms, 0.010);
  EXPECT_LT(d.deviation, 0.010);
}

// Corners the search border or an unseen point would cut are left out rather than pulled.
TEST(Distortion_Corners, CutCornersAreLeftOut) {
  constexpr double kPitch = 0.1, kSpacing = 2.0;
  SurfaceGrid board = Board(120, 120, kPitch, kSpacing, -5.95, -5.95, true);
  const size_t all = ZykTopo::FindBoardCorners(board, kSpacing, 0).size();
  ASSERT_EQ(all, 25u);
  // The outer corners lie 19.5 pixels from the edges: a border of 14 cuts into their surroundings.
  EXPECT_EQ(ZykTopo::FindBoardCorners(board, kSpacing, 14).size(), 9u);
  // An unseen point beside the corner at (0, 0).
  board.z[static_cast<size_t>(60) * 120 + 61] = std::nan("");
  const std::vector<BoardCorner> corners = ZykTopo::FindBoardCorners(board, kSpacing, 0);
  EXPECT_EQ(corners.size(), 24u);
  for (const BoardCorner& k : corners) EXPECT_GT(std::hypot(k.u, k.v), 1.0);
}

// The simulator's plain checkerboard, scanned at pitches that put pixel centres on field edges or
// nowhere in particular, is aligned without moving any point: its point cloud comes out where it went in.
TEST(Distortion_Corners, TheSimulatorsBoardIsAlignedWithoutCorrection) {
  for (const double pitch : {0.08, 0.1, 0.11, 0.15}) {
    SCOPED_TRACE(testing::Message() << "pitch " << pitch << " mm");
    ZykTopoTest::ScopedElement simulator, aligner;
    ZykGlobalParams* sim = simulator.gp();
    ASSERT_EQ(ZykElement_CreateBuildInTree(simulator.get(), 7052), zOK);
    ASSERT_EQ(ZykGlobalParams_SetInputSizeX(sim, 400, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetInputSizeY(sim, 400, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetInputPixelPitch(sim, pitch, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetInputStepY(sim, pitch, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetUseBottomPlane(sim, 1, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetBottomPlaneWidth(sim, 200), zOK);
    ASSERT_EQ(ZykGlobalParams_SetBottomPlaneLength(sim, 200), zOK);
    ASSERT_EQ(ZykGlobalParams_SetSimulatorCheckBoardUsed(sim, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetCheckerBoardSpacing(sim, 5.0, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetMeshOutputUsed(sim, 0), zOK);
    ASSERT_EQ(ZykGlobalParams_SetSurfaceOutputTransUsed(sim, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetStartProcessing(sim, 1, 1), zOK);
    ASSERT_EQ(ZykElement_Run(simulator.get(), nullptr, 0), zOK);
    ASSERT_EQ(ZykElement_ResultCount(simulator.get()), 1);
    const char* id = nullptr;
    zObject surface = nullptr;
    ASSERT_EQ(ZykElement_Result(simulator.get(), 0, &id, &surface), zOK);

    ZykGlobalParams* gp = aligner.gp();
    ASSERT_EQ(ZykElement_CreateBuildInTree(aligner.get(), 7058), zOK);
    ASSERT_EQ(ZykGlobalParams_SetPolynOrder(gp, 2), zOK);
    ASSERT_EQ(ZykGlobalParams_SetCheckerBoardSpacing(gp, 5.0, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetPointCloudOutputUsed(gp, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_SetStartProcessing(gp, 1, 1), zOK);
    ASSERT_EQ(ZykElement_Run(aligner.get(), &surface, 1), zOK);
    ASSERT_EQ(ZykGlobalParams_CalibrationPerformed(gp), 1) << ZykGlobalParams_ErrorMessage(gp);
    zObject cloud = nullptr;
    for (int i = 0; i < ZykElement_ResultCount(aligner.get()) && cloud == nullptr; ++i) {
      zObject message = nullptr;
      ASSERT_EQ(ZykElement_Result(aligner.get(), i, &id, &message), zOK);
      if (std::string(id) == "PointCloud") cloud = message;
      else zObject_Destroy(message);
    }
    ASSERT_NE(cloud, nullptr);
    ASSERT_EQ(TvPointCloudMsg_Width(cloud) * TvPointCloudMsg_Length(cloud), 400u * 400u);
    const zPoint3d32f* points = TvPointCloudMsg_Points(cloud);
    const zPoint3d64f offset = TvSurfaceMsg_Offset(surface);
    double largest = 0;
    for (int r = 0; r < 400; ++r)
      for (int c = 0; c < 400; ++c) {
        const double x = offset.x + c * pitch, y = offset.y + r * pitch;
        // The model holds within the corners it was fitted on.
        if (std::abs(x) > 10 || std::abs(y) > 10) continue;
        const zPoint3d32f& p = points[static_cast<size_t>(r) * 400 + static_cast<size_t>(c)];
        largest = std::max(largest, std::hypot(p.x - x, p.y - y));
      }
    EXPECT_LT(largest, 0.005);
    zObject_Destroy(cloud);
    zObject_Destroy(surface);
  }
}

// What the simulator scans, end to end through the host harness: the shapes of the calibration bodies,
// their placement, the sensor's errors and the noise.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <sstream>
#include <zApi/zArray.h>
#include <zApiTest/TempDriveRoot.h>
#include <gtest/gtest.h>
#include <TlVision/TlVision.h>

#include "SimulatorFixtures.h"

using namespace SimulatorTesting;

namespace {

constexpr double kPi = std::numbers::pi;

// An ASCII STL of a width x length x height block standing on z = 0, centred on the origin.
std::string BoxStl(double w, double l, double hgt) {
  const double x = w / 2, y = l / 2;
  const double p[8][3] = {{-x, -y, 0}, {x, -y, 0}, {-x, y, 0}, {x, y, 0}, {-x, -y, hgt}, {x, -y, hgt}, {-x, y, hgt}, {x, y, hgt}};
  const int faces[12][3] = {{0, 2, 3}, {0, 3, 1}, {4, 5, 7}, {4, 7, 6}, {0, 1, 5}, {0, 5, 4},
                            {2, 6, 7}, {2, 7, 3}, {0, 4, 6}, {0, 6, 2}, {1, 3, 7}, {1, 7, 5}};
  std::ostringstream out;
  out << "solid block\n";
  for (const auto& f : faces) {
    out << " facet normal 0 0 0\n  outer loop\n";
    for (int k : f) out << "   vertex " << p[k][0] << " " << p[k][1] << " " << p[k][2] << "\n";
    out << "  endloop\n endfacet\n";
  }
  out << "endsolid block\n";
  return out.str();
}

HeightMap Scan(Settings body) {
  Settings all = HeightMapScan();
  all.insert(all.end(), body.begin(), body.end());
  Harness h(all);
  h.Run();
  return ReadHeightMap(h.Last("Surface"));
}

} // namespace

// Each body seen from above: its highest point, the area it covers and the volume under what the sensor
// sees (for the lying cylinder and the sphere that is the volume down to the table, not the body's).
TEST(Simulator_Geometry, BodiesHaveTheirHeightFootprintAndVolume) {
  const double r = 6, h = 10, r1 = 7, r2 = 3, bw = 14, tw = 6;
  struct Case {
    const char* name;
    Settings body;
    double peak, footprint, volume;
  } cases[] = {
      {"sphere", {{"body/calibIndex", 3}, {"body/sphere/radius", r}}, 2 * r, kPi * r * r, 5.0 / 3.0 * kPi * r * r * r},
      {"square bar",
       {{"body/calibIndex", 1}, {"body/cube/width", 12.0}, {"body/cube/length", 8.0}, {"body/cube/height", 5.0}},
       5,
       12.0 * 8.0,
       12.0 * 8.0 * 5.0},
      // Tilted onto its side about Y, lifted by its radius and centred on the origin.
      {"lying cylinder",
       {{"body/calibIndex", 2}, {"body/cylinder/radius", r}, {"body/cylinder/height", 20.0},
        {"simulator/coord/coordA", 90.0}, {"simulator/coord/coordZ", r}, {"simulator/coord/coordX", -10.0}},
       2 * r,
       2 * r * 20.0,
       20.0 * (2 * r * r + kPi * r * r / 2)},
      {"cone frustum",
       {{"body/calibIndex", 4}, {"body/cone/radius1", r1}, {"body/cone/radius2", r2}, {"body/cone/height", h}},
       h,
       kPi * r1 * r1,
       kPi * h / 3 * (r1 * r1 + r1 * r2 + r2 * r2)},
      {"pyramid frustum",
       {{"body/calibIndex", 5}, {"body/pyramid/bottomWidth", bw}, {"body/pyramid/topWidth", tw},
        {"body/pyramid/height", h}},
       h,
       bw * bw,
       h / 3 * (bw * bw + tw * tw + bw * tw)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const HeightMap map = Scan(c.body);
    ASSERT_GT(map.columns, 0);
    EXPECT_NEAR(map.Peak(), c.peak, 0.02 * c.peak);
    EXPECT_NEAR(map.Footprint(), c.footprint, 0.02 * c.footprint);
    EXPECT_NEAR(map.Volume(), c.volume, 0.02 * c.volume);
  }
}

TEST(Simulator_Geometry, SixSidedPyramidAndCheckerboardPlate) {
  // Corner-to-corner widths: the base is a hexagon of corner radius 8.
  const HeightMap hex = Scan({{"body/calibIndex", 7}, {"body/sixSidePyramid/bottomWidth", 16.0},
                              {"body/sixSidePyramid/topWidth", 0.0}, {"body/sixSidePyramid/height", 9.0}});
  const double hexArea = 1.5 * std::sqrt(3.0) * 8 * 8;
  EXPECT_NEAR(hex.Footprint(), hexArea, 0.02 * hexArea);
  EXPECT_NEAR(hex.Volume(), hexArea * 9 / 3, 0.02 * hexArea * 3);

  Settings plate = HeightMapScan();
  plate.insert(plate.end(), {{"body/calibIndex", 14}, {"body/checkerBoard/width", 20.0},
                             {"body/checkerBoard/length", 10.0}, {"body/checkerBoard/spacing", 5.0}});
  Harness board(plate);
  board.Run();
  zObject msg = board.Last("Surface");
  ASSERT_TRUE(TvSurfaceMsg_HasIntensity(msg)) << "a checkerboard gives intensities";
  const HeightMap map = ReadHeightMap(msg);
  EXPECT_NEAR(map.Footprint(), 200.0, 4.0);
  const auto* intensity = static_cast<const z8u*>(zArray2_Data(TvSurfaceMsg_IntensityArray(msg, 0)));
  // Fields of 5 mm from the plate's corner (-10, -5): (-7.5, -2.5) is the first, bright; (-2.5, -2.5) dark.
  const auto at = [&](double x, double y) {
    const int c = static_cast<int>(std::lround((x - map.x0) / map.pitchX));
    const int r = static_cast<int>(std::lround((y - map.y0) / map.pitchY));
    return intensity[static_cast<size_t>(r) * static_cast<size_t>(map.columns) + static_cast<size_t>(c)];
  };
  EXPECT_GT(at(-7.52, -2.52), 200);
  EXPECT_LT(at(-2.52, -2.52), 60);
  EXPECT_GT(at(2.48, -2.52), 200);
  EXPECT_EQ(at(15, 15), 0) << "nothing seen, no intensity";
}

TEST(Simulator_Geometry, PlacementMovesTurnsAndTilts) {
  const Settings bar = {{"body/calibIndex", 1}, {"body/cube/width", 16.0}, {"body/cube/length", 6.0},
                        {"body/cube/height", 4.0}};
  const HeightMap still = Scan(bar);
  // An X shift of 2 mm moves the body by 2 / 0.1 = 20 columns.
  Settings shifted = bar;
  shifted.emplace_back("simulator/coord/coordX", 2.0);
  EXPECT_NEAR((Scan(shifted).CentreX() - still.CentreX()) / still.pitchX, 20.0, 0.5);
  // A quarter turn about Z swaps the extents.
  Settings turned = bar;
  turned.emplace_back("simulator/coord/coordC", 90.0);
  const HeightMap quarter = Scan(turned);
  EXPECT_NEAR(still.ExtentX(), 16.0, 0.2);
  EXPECT_NEAR(still.ExtentY(), 6.0, 0.2);
  EXPECT_NEAR(quarter.ExtentX(), 6.0, 0.2);
  EXPECT_NEAR(quarter.ExtentY(), 16.0, 0.2);
  // A tilt of 10 degrees about Y: the top falls along X with the slope tan(10 deg).
  Settings tilted = bar;
  tilted.insert(tilted.end(), {{"simulator/coord/coordA", 10.0}, {"simulator/coord/coordZ", 5.0}});
  const HeightMap slope = Scan(tilted);
  const int row = slope.rows / 2;
  const int c0 = slope.columns / 2 - 40, c1 = slope.columns / 2 + 40;
  ASSERT_FALSE(std::isnan(slope.At(row, c0)) || std::isnan(slope.At(row, c1)));
  const double measured = (slope.At(row, c1) - slope.At(row, c0)) / (slope.X(c1) - slope.X(c0));
  EXPECT_NEAR(measured, -std::tan(10 * kPi / 180), 0.002);
}

TEST(Simulator_Geometry, SensorErrorsShiftAndTiltTheScan) {
  const Settings bar = {{"body/calibIndex", 1}, {"body/cube/width", 30.0}, {"body/cube/length", 30.0},
                        {"body/cube/height", 4.0}};
  const HeightMap still = Scan(bar);
  Settings off = bar;
  off.insert(off.end(), {{"simulator/noise/misalignment", 1.5}, {"simulator/noise/displacementError", 0.25}});
  const HeightMap moved = Scan(off);
  EXPECT_NEAR(moved.Peak() - still.Peak(), 0.25, 0.002) << "the displacement error raises the scan";
  // The bar's left edge moves 15 columns to the right.
  const auto firstSeen = [](const HeightMap& m) {
    for (int c = 0; c < m.columns; ++c)
      if (!std::isnan(m.At(m.rows / 2, c))) return c;
    return -1;
  };
  EXPECT_EQ(firstSeen(moved) - firstSeen(still), 15);
  // An axis tilt of 2 degrees towards +X (direction 0) tilts the top by the same angle.
  Settings tilted = bar;
  tilted.insert(tilted.end(), {{"simulator/noise/axisErrorA", 2.0}, {"simulator/noise/axisErrorB", 0.0}});
  const HeightMap axis = Scan(tilted);
  const int row = axis.rows / 2, c0 = axis.columns / 2 - 50, c1 = axis.columns / 2 + 50;
  EXPECT_NEAR((axis.At(row, c1) - axis.At(row, c0)) / (axis.X(c1) - axis.X(c0)), -std::tan(2 * kPi / 180), 0.001);
}

TEST(Simulator_Geometry, NoiseHasItsLevelAndRepeats) {
  const Settings plane = {{"simulator/background/useBottomPlane", true},
                          {"simulator/background/bottomPlaneWidth", 100.0},
                          {"simulator/background/bottomPlaneLength", 100.0},
                          {"simulator/noise/noiseLevel", 0.05}};
  const HeightMap first = Scan(plane);
  double sum = 0, squares = 0;
  for (double z : first.z) {
    ASSERT_FALSE(std::isnan(z)) << "the plane fills the scan";
    sum += z;
    squares += z * z;
  }
  const double n = static_cast<double>(first.z.size());
  const double sigma = std::sqrt(squares / n - (sum / n) * (sum / n));
  EXPECT_NEAR(sigma, 0.05, 0.005);
  EXPECT_NEAR(sum / n, 0.0, 0.002);
  // The first run of every element draws the same noise.
  EXPECT_EQ(Scan(plane).z, first.z);
}

TEST(Simulator_Geometry, ALoadedMeshIsScannedWhenNoBodyIsChosen) {
  zApiTest::TempDriveRoot root;
  // Without a body and without a mesh nothing is seen, and the engine warns.
  Harness h(HeightMapScan());
  h.Run();
  EXPECT_EQ(ReadHeightMap(h.Last("Surface")).Footprint(), 0.0);
  EXPECT_EQ(ZykGlobalParams_HasErrorMessage(ZykElement_GlobalParams(h.Element())), 2);
  h.runner->Stop();

  // A 10 x 8 x 3 block as an STL file in the external files, loaded in two steps, and placed 5 mm up.
  const std::string folder = root.Native("C:/TlTools/TopoGeom/External");
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/block.stl", std::ios::binary) << BoxStl(10, 8, 3);
  h.Set({{"externFile/operation", 4}, {"externFile/operation", 1}, {"externFile/flieList", 1},
         {"simulator/coord/coordZ", 5.0}});
  h.Run();
  const HeightMap block = ReadHeightMap(h.Last("Surface"));
  EXPECT_NEAR(block.Footprint(), 80.0, 1.6);
  EXPECT_NEAR(block.Peak(), 8.0, 0.01);
  EXPECT_NEAR(block.Volume(), 80.0 * 8.0, 13.0);
}

TEST(Simulator_Geometry, BodiesItCannotModelRenderNothingAndWarn) {
  Settings all = HeightMapScan();
  all.emplace_back("body/calibIndex", 6); // ball bar
  Harness h(all);
  h.Run();
  EXPECT_EQ(ReadHeightMap(h.Last("Surface")).Footprint(), 0.0);
  ZykGlobalParams* gp = ZykElement_GlobalParams(h.Element());
  EXPECT_EQ(ZykGlobalParams_HasErrorMessage(gp), 2);
  EXPECT_NE(std::string(ZykGlobalParams_ErrorMessage(gp)).find("type 6"), std::string::npos);
}

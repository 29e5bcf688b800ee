// The tool under tlpryx: the simulator's cylinder mesh scanned in a job, and `tlpryx info --json`
// matching the committed inventory.
#include <cmath>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

#include <host/HostTestSupport.h>
#include <zApiTest/TempDriveRoot.h>

#include "SurfaceTiff.h"

namespace fs = std::filesystem;
using TlPryxTest::RunProgram;

TEST(Radial_Job, TheSimulatorsCylinderIsScanned) {
  TlPryxTest::TempDir dir;
  const zApiTest::TempDriveRoot drives;
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx",
                                 {"run", std::string(RADIAL_EXAMPLES_DIR) + "/cylinder.json", "--out", (dir / "out").string()},
                                 {{"ZAPI_DRIVE_ROOT", drives.Root()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const TlPryx::SurfaceImage surface = TlPryx::ReadSurfaceTiff(dir / "out/scan/Surface_0.tif");
  EXPECT_EQ(surface.length, 360u);
  ASSERT_EQ(surface.heights.size(), surface.PointCount());
  // The axis 2 mm off the cylinder's: the 6 mm circle seen from there, one degree per profile. The
  // simulator's facets lie inside the circle by a few micrometres.
  for (uint32_t row = 0; row < surface.length; ++row) {
    const double a = row * 3.14159265358979323846 / 180.0;
    const double expected = -2.0 * std::cos(a) + std::sqrt(36.0 - 4.0 * std::sin(a) * std::sin(a));
    for (uint32_t column = 0; column < surface.width; ++column) {
      const int16_t h = surface.heights[row * surface.width + column];
      ASSERT_NE(h, TlPryx::kNullHeight) << row << "," << column;
      ASSERT_NEAR(surface.offset[2] + h * surface.scale[2], expected, 0.03) << row << "," << column;
    }
  }
}

// The file lists show the folders' contents: a fresh drive root (on Windows, drive C: without what other tests
// made there) keeps the inventory the same anywhere.
TEST(Radial_Job, InfoMatchesTheCommittedInventory) {
  const zApiTest::TempDriveRoot drives;
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx", {"info", "--json", "ZykAppMeshRadialScanning"},
                                 {{"ZAPI_DRIVE_ROOT", drives.Root()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path golden = fs::path(RADIAL_TESTS_DIR) / "MeshRadialScanningInfo.json";
  EXPECT_EQ(result.out, TlPryxTest::ReadText(golden))
      << "regenerate with: ZAPI_DRIVE_ROOT=$(mktemp -d) tlpryx info --json ZykAppMeshRadialScanning > "
      << golden.string();
}

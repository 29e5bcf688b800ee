// The tool under tlpryx: the simulator's cylinder mesh scanned in a job, and `tlpryx info --json`
// matching the committed inventory.
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

#include <host/HostTestSupport.h>

#include "SurfaceTiff.h"

namespace fs = std::filesystem;
using TlPryxTest::RunProgram;

TEST(Radial_Job, TheSimulatorsCylinderIsScanned) {
  TlPryxTest::TempDir dir;
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx",
                                 {"run", std::string(RADIAL_EXAMPLES_DIR) + "/cylinder.json", "--out", (dir / "out").string()},
                                 {{"ZAPI_DRIVE_ROOT", (dir / "drives").string()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const TlPryx::SurfaceImage surface = TlPryx::ReadSurfaceTiff(dir / "out/scan/Surface_0.tif");
  EXPECT_EQ(surface.length, 360u);
  size_t seen = 0;
  for (int16_t h : surface.heights) {
    if (h == TlPryx::kNullHeight) continue;
    ++seen;
    // The simulator's facets lie inside the 6 mm circle by a few micrometres.
    ASSERT_NEAR(surface.offset[2] + h * surface.scale[2], 6.0, 0.02);
  }
  EXPECT_EQ(seen, surface.PointCount());
}

// The file lists show the folders' contents: an empty drive root keeps the inventory the same anywhere.
TEST(Radial_Job, InfoMatchesTheCommittedInventory) {
  TlPryxTest::TempDir drives;
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx", {"info", "--json", "ZykAppMeshRadialScanning"},
                                 {{"ZAPI_DRIVE_ROOT", drives.Path().string()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path golden = fs::path(RADIAL_TESTS_DIR) / "MeshRadialScanningInfo.json";
  EXPECT_EQ(result.out, TlPryxTest::ReadText(golden))
      << "regenerate with: ZAPI_DRIVE_ROOT=$(mktemp -d) tlpryx info --json ZykAppMeshRadialScanning > "
      << golden.string();
}

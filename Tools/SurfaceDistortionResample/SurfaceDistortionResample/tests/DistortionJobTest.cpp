// The tool under tlpryx: the simulator's checkerboard aligned in a job, and `tlpryx info --json`
// matching the committed inventory.
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

#include <host/HostTestSupport.h>
#include <zApiTest/TempDriveRoot.h>

namespace fs = std::filesystem;
using TlPryxTest::RunProgram;

TEST(Distortion_Job, TheSimulatorsCheckerboardIsAligned) {
  TlPryxTest::TempDir dir;
  const zApiTest::TempDriveRoot drives;
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx",
                                 {"run", std::string(DISTORTION_EXAMPLES_DIR) + "/alignment.json", "--out", (dir / "out").string()},
                                 {{"ZAPI_DRIVE_ROOT", drives.Root()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.find("Alignment failed"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("TlLogUser"), std::string::npos) << "nothing to warn about\n" << result.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "out/align/PointCloud_0.ply")) << result.out;
}

// A plate without its checkerboard: the alignment's failure reaches the user on stderr.
TEST(Distortion_Job, AFailedAlignmentIsReportedOnStderr) {
  TlPryxTest::TempDir dir;
  const zApiTest::TempDriveRoot drives;
  const fs::path job = dir / "plain.json";
  TlPryxTest::WriteText(job, R"({"name": "plain", "steps": [
    {"name": "board", "tool": "ZykAppSurfaceSimulator",
     "params": {"simulator/output/inputSizeX": 200, "simulator/output/inputSizeY": 200,
                "simulator/background/useBottomPlane": true, "simulator/background/useCheckBoard": false,
                "useArrayedSurface": false, "outputMode": "Heightmap Active", "enableProcessing": true}},
    {"name": "align", "tool": "ZykAppSurfaceDistortionResample", "params": {"enableProcessing": true},
     "inputs": {"Surface": {"from": "board/Surface"}}}]})");
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx", {"run", job.string(), "--out", (dir / "out").string()},
                                 {{"ZAPI_DRIVE_ROOT", drives.Root()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("Alignment failed: 0 checkerboard corners found"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("Nothing to scan"), std::string::npos) << "the plate is there to scan\n" << result.err;
}

// The file lists show the folders' contents: a fresh drive root (on Windows, drive C: without what other tests
// made there) keeps the inventory the same anywhere.
TEST(Distortion_Job, InfoMatchesTheCommittedInventory) {
  const zApiTest::TempDriveRoot drives;
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx", {"info", "--json", "ZykAppSurfaceDistortionResample"},
                                 {{"ZAPI_DRIVE_ROOT", drives.Root()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path golden = fs::path(DISTORTION_TESTS_DIR) / "SurfaceDistortionResampleInfo.json";
  EXPECT_EQ(result.out, TlPryxTest::ReadText(golden))
      << "regenerate with: ZAPI_DRIVE_ROOT=$(mktemp -d) tlpryx info --json ZykAppSurfaceDistortionResample > "
      << golden.string();
}

// The tool under tlpryx: the simulator's checkerboard aligned in a job, and `tlpryx info --json`
// matching the committed inventory.
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

#include <host/HostTestSupport.h>

namespace fs = std::filesystem;
using TlPryxTest::RunProgram;

TEST(Distortion_Job, TheSimulatorsCheckerboardIsAligned) {
  TlPryxTest::TempDir dir;
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx",
                                 {"run", std::string(DISTORTION_EXAMPLES_DIR) + "/alignment.json", "--out", (dir / "out").string()},
                                 {{"ZAPI_DRIVE_ROOT", (dir / "drives").string()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.find("Alignment failed"), std::string::npos) << result.err;
  EXPECT_TRUE(fs::is_regular_file(dir / "out/align/PointCloud_0.ply")) << result.out;
}

// The file lists show the folders' contents: an empty drive root keeps the inventory the same anywhere.
TEST(Distortion_Job, InfoMatchesTheCommittedInventory) {
  TlPryxTest::TempDir drives;
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx", {"info", "--json", "ZykAppSurfaceDistortionResample"},
                                 {{"ZAPI_DRIVE_ROOT", drives.Path().string()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path golden = fs::path(DISTORTION_TESTS_DIR) / "SurfaceDistortionResampleInfo.json";
  EXPECT_EQ(result.out, TlPryxTest::ReadText(golden))
      << "regenerate with: ZAPI_DRIVE_ROOT=$(mktemp -d) tlpryx info --json ZykAppSurfaceDistortionResample > "
      << golden.string();
}

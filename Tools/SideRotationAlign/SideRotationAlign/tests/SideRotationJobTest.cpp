// The tool under tlpryx: the simulator's cylinder aligned in a job, and `tlpryx info --json` matching the
// committed inventory.
#include <cmath>
#include <filesystem>
#include <string>
#include <gtest/gtest.h>

#include <host/HostTestSupport.h>
#include <zApiTest/TempDriveRoot.h>

namespace fs = std::filesystem;
using TlPryxTest::RunProgram;

namespace {

// The value of the first measurement line of a JSON-lines file ("value": ...).
double FirstValue(const fs::path& file) {
  const std::string text = TlPryxTest::ReadText(file);
  const size_t at = text.find("\"value\":");
  if (at == std::string::npos) return NAN;
  return std::stod(text.substr(at + 8));
}

} // namespace

// The simulator lays a cylinder of radius 6 along Y, its axis at x = 0.5 and 6 mm up: so the tool finds it.
TEST(SideRotation_Job, TheSimulatorsCylinderIsFound) {
  TlPryxTest::TempDir dir;
  const zApiTest::TempDriveRoot drives;
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx",
                                 {"run", std::string(SIDEROTATION_EXAMPLES_DIR) + "/alignment.json", "--out", (dir / "out").string()},
                                 {{"ZAPI_DRIVE_ROOT", drives.Root()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.find("alignment failed"), std::string::npos) << result.err;
  EXPECT_NEAR(FirstValue(dir / "out/align/Sensor1X.jsonl"), 0.5, 0.01) << result.out;
  EXPECT_NEAR(FirstValue(dir / "out/align/Sensor1Z.jsonl"), 6.0, 0.01);
  EXPECT_TRUE(fs::is_regular_file(dir / "out/align/DifferenceSurface_0.tif"));
}

// A scan that saw nothing: the simulator's warning and the tool's failure reach the user on stderr, and
// every placement is sent invalid.
TEST(SideRotation_Job, AFailedAlignmentIsReportedOnStderr) {
  TlPryxTest::TempDir dir;
  const zApiTest::TempDriveRoot drives;
  const fs::path job = dir / "empty.json";
  TlPryxTest::WriteText(job, R"({"name": "empty", "steps": [
    {"name": "nothing", "tool": "ZykAppSurfaceSimulator",
     "params": {"simulator/output/inputSizeX": 100, "simulator/output/inputSizeY": 100,
                "useArrayedSurface": false, "outputMode": "Heightmap Active", "enableProcessing": true}},
    {"name": "align", "tool": "ZykAppSideRotationAlign",
     "params": {"cylinder/radius": 6.0, "cylinder/height": 40.0, "enableProcessing": true},
     "inputs": {"Surface": {"from": "nothing/Surface"}}}]})");
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx", {"run", job.string(), "--out", (dir / "out").string()},
                                 {{"ZAPI_DRIVE_ROOT", drives.Root()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("Nothing to scan: no calibration body is chosen"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Side rotation alignment failed: sensor 1: 0 points seen"), std::string::npos) << result.err;
  EXPECT_NE(TlPryxTest::ReadText(dir / "out/align/Sensor1X.jsonl").find("\"valid\":false"), std::string::npos);
}

// A cylinder standing with its axis along the view: seen from above it is a disc, no cylinder along the
// sensors' Y. Every placement is sent invalid, and the user is told why.
TEST(SideRotation_Job, ACylinderAlongTheViewIsNoValidFit) {
  TlPryxTest::TempDir dir;
  const zApiTest::TempDriveRoot drives;
  const fs::path job = dir / "standing.json";
  TlPryxTest::WriteText(job, R"({"name": "standing", "steps": [
    {"name": "cylinder", "tool": "ZykAppSurfaceSimulator",
     "params": {"body/calibIndex": "Cylinder", "body/cylinder/radius": 6.0, "body/cylinder/height": 10.0,
                "simulator/output/inputSizeX": 150, "simulator/output/inputSizeY": 150,
                "useArrayedSurface": false, "outputMode": "Heightmap Active", "enableProcessing": true}},
    {"name": "align", "tool": "ZykAppSideRotationAlign",
     "params": {"cylinder/radius": 6.0, "cylinder/height": 10.0, "enableProcessing": true},
     "inputs": {"Surface": {"from": "cylinder/Surface"}}}]})");
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx", {"run", job.string(), "--out", (dir / "out").string()},
                                 {{"ZAPI_DRIVE_ROOT", drives.Root()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_NE(result.err.find("Side rotation alignment failed: sensor 1: the residuals"), std::string::npos) << result.err;
  for (const char* id : {"X", "Y", "Z", "A", "B", "C"})
    EXPECT_NE(TlPryxTest::ReadText(dir / "out/align" / (std::string("Sensor1") + id + ".jsonl")).find("\"valid\":false"),
              std::string::npos)
        << id;
}

// The file lists show the folders' contents: a fresh drive root (on Windows, drive C: without what other tests
// made there) keeps the inventory the same anywhere.
TEST(SideRotation_Job, InfoMatchesTheCommittedInventory) {
  const zApiTest::TempDriveRoot drives;
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx", {"info", "--json", "ZykAppSideRotationAlign"},
                                 {{"ZAPI_DRIVE_ROOT", drives.Root()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path golden = fs::path(SIDEROTATION_TESTS_DIR) / "SideRotationAlignInfo.json";
  EXPECT_EQ(result.out, TlPryxTest::ReadText(golden))
      << "regenerate with: ZAPI_DRIVE_ROOT=$(mktemp -d) tlpryx info --json ZykAppSideRotationAlign > "
      << golden.string();
}

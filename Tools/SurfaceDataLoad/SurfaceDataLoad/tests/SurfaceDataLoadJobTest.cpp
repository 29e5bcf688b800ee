// The built library under tlpryx: its committed inventory, and a job that loads what another job wrote.
#include <filesystem>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <host/HostTestSupport.h>

namespace fs = std::filesystem;

TEST(SurfaceDataLoad_Job, InfoMatchesTheCommittedInventory) {
  TlPryxTest::TempDir dir;
  const auto result = TlPryxTest::RunProgram(TlPryxTest::BinDir() / "tlpryx", {"info", "--json", "ZykAppSurfaceDataLoad"},
                                             {{"TLPRYX_WORKSPACE", (dir / "ws").string()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path golden = fs::path(SURFACEDATALOAD_TESTS_DIR) / "SurfaceDataLoadInfo.json";
  EXPECT_EQ(result.out, TlPryxTest::ReadText(golden))
      << "regenerate with: tlpryx info --json ZykAppSurfaceDataLoad > " << golden.string();
}

// A chain: the test tool generates surfaces, a second job loads their srf files in turn and converts
// the first one's heights into intensity (mode 1 with itself as the source).
TEST(SurfaceDataLoad_Job, LoadsAndConvertsWhatTlpryxWrote) {
  TlPryxTest::TempDir dir;
  const fs::path tlpryx = TlPryxTest::BinDir() / "tlpryx";
  const nlohmann::json generate = {
      {"name", "gen"},
      {"steps",
       {{{"name", "generate"},
         {"tool", "ZykAppTestTool"},
         {"params", {{"mode", "Generate"}, {"width", 16}, {"scale", 0.5}}},
         {"inputs", {{"Input", {{"kind", "empty"}, {"count", 2}}}}}}}}};
  TlPryxTest::WriteText(dir / "gen.json", generate.dump());
  auto result = TlPryxTest::RunProgram(tlpryx, {"run", (dir / "gen.json").string(), "--out", (dir / "out").string()});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  ASSERT_TRUE(fs::is_regular_file(dir / "out" / "generate" / "Surface_1.srf"));

  const nlohmann::json load = {
      {"name", "load"},
      {"steps",
       {{{"name", "load"},
         {"tool", "ZykAppSurfaceDataLoad"},
         {"params",
          {{"LoadFileLocal/FolderPathLocal", (dir / "out" / "generate").string()},
           {"LocalMode", true},
           {"LoadFileLocal/AutoLoad", true},
           {"LoadFileLocal/LoadModeLocal", "Continuously"}}},
         {"inputs", {{"StreamInput", {{"kind", "empty"}, {"count", 2}}}}}},
        {{"name", "convert"},
         {"tool", "ZykAppSurfaceConverter"},
         {"params", {{"Mode", "Height to Intensity"}}},
         {"inputs", {{"SurfaceInput", {{"from", "load/Surface"}}}, {"IntensitySource", {{"from", "load/Surface"}}}}}}}}};
  TlPryxTest::WriteText(dir / "load.json", load.dump());
  result = TlPryxTest::RunProgram(tlpryx, {"run", (dir / "load.json").string(), "--out", (dir / "loaded").string()},
                                  {{"TLPRYX_WORKSPACE", (dir / "ws").string()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  for (const char* name : {"load/Surface_0.srf", "load/Surface_1.srf", "convert/Surface_0.intensity.tif"})
    EXPECT_TRUE(fs::is_regular_file(dir / "loaded" / name)) << name;
  // Loaded back bit for bit: the srf the load step wrote equals the one it read.
  EXPECT_EQ(TlPryxTest::ReadText(dir / "loaded" / "load" / "Surface_0.srf"),
            TlPryxTest::ReadText(dir / "out" / "generate" / "Surface_0.srf"));
  const std::string status = TlPryxTest::ReadText(dir / "loaded" / "load" / "Status.jsonl");
  const auto first = nlohmann::json::parse(status.substr(0, status.find('\n')));
  EXPECT_EQ(first["value"], 1) << status;
}

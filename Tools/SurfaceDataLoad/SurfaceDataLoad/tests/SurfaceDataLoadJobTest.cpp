// The built library under tlpryx: its committed inventory, a job that loads what another job wrote,
// and a float RGB TIFF loaded as a point cloud that tlpryx writes as PLY, read back by a reader of
// its own (the mesh library).
#include <array>
#include <cmath>
#include <filesystem>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <tiffio.h>

#include <host/HostTestSupport.h>
#include <surfacefiles/SurfaceFiles.h>

#include "SurfaceTiff.h"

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

// A step's values are a set, as a user fills in a tool's page: in any order they load the file (with
// Local first the tool would otherwise look in its default folder), and a relative folder is taken
// from the job's folder, wherever tlpryx starts. A file that is not there is refused with its key, its
// value, the choices there are and the folder searched.
TEST(SurfaceDataLoad_Job, ValuesInAnyOrderAndFoldersFromTheJobsFolder) {
  TlPryxTest::TempDir dir;
  const fs::path tlpryx = TlPryxTest::BinDir() / "tlpryx";
  fs::create_directories(dir / "job" / "data");
  fs::create_directories(dir / "elsewhere");
  SurfaceFiles::TiffSpec spec; // 16-bit signed
  spec.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  spec.tags = {{33550, TIFF_DOUBLE, {0.5, 0.5, 0.01}}, {33922, TIFF_DOUBLE, {0, 0, 0, 1, 2, 3}}};
  SurfaceFiles::WriteTiff(dir / "job" / "data" / "plate.tif", spec);
  SurfaceFiles::WriteTiff(dir / "job" / "data" / "other.tif", spec);

  using Ordered = nlohmann::ordered_json;
  const std::vector<std::pair<std::string, Ordered>> values = {{"LocalMode", true},
                                                               {"LoadFileLocal/FolderPathLocal", "./data/"},
                                                               {"LoadFileLocal/FormatLocal", "tif"},
                                                               {"LoadFileLocal/FileLocal", "plate.tif"},
                                                               {"LoadFileLocal/AutoLoad", true}};
  const auto job = [&](const std::vector<size_t>& order, const std::string& file) {
    Ordered params = Ordered::object();
    for (const size_t i : order) params[values[i].first] = values[i].second;
    params["LoadFileLocal/FileLocal"] = file;
    const Ordered load = {{"name", "load"},
                          {"steps",
                           {{{"name", "load"},
                             {"tool", "ZykAppSurfaceDataLoad"},
                             {"params", params},
                             {"inputs", {{"StreamInput", {{"kind", "empty"}, {"count", 1}}}}}}}}};
    TlPryxTest::WriteText(dir / "job" / "load.json", load.dump());
    fs::remove_all(dir / "out");
    return TlPryxTest::RunProgram(tlpryx, {"run", (dir / "job" / "load.json").string(), "--out", (dir / "out").string()},
                                  {{"TLPRYX_WORKSPACE", (dir / "ws").string()}}, dir / "elsewhere");
  };
  for (const std::vector<size_t>& order : {std::vector<size_t>{0, 1, 2, 3, 4}, {4, 3, 2, 1, 0}, {0, 3, 4, 2, 1}}) {
    SCOPED_TRACE(order[0] * 10000 + order[1] * 1000 + order[2] * 100 + order[3] * 10 + order[4]);
    const auto result = job(order, "plate.tif");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string status = TlPryxTest::ReadText(dir / "out" / "load" / "Status.jsonl");
    EXPECT_EQ(nlohmann::json::parse(status.substr(0, status.find('\n')))["value"], 1) << status;
    EXPECT_TRUE(fs::is_regular_file(dir / "out" / "load" / "Surface_0.tif"));
  }

  const auto missing = job({1, 0, 2, 3, 4}, "plate_f32.tif");
  EXPECT_EQ(missing.exitCode, 1);
  for (const std::string& part : {std::string("'LoadFileLocal/FileLocal' = \"plate_f32.tif\""),
                                  std::string("(the choices: 'other.tif', 'plate.tif')"),
                                 "'LoadFileLocal/FolderPathLocal' = '" + (dir / "job" / "data").string() + "'"})
    EXPECT_NE(missing.err.find(part), std::string::npos) << part << "\n" << missing.err;
}

// Choosing a file fills the Custom Config values from its tags (defaults without them): values the
// job gives for them are the user's, entered after the file, and go in again once it is chosen. A
// float TIFF without tags is then loaded with the spacing the job gives.
TEST(SurfaceDataLoad_Job, CustomValuesOutliveTheChoiceOfTheFile) {
  TlPryxTest::TempDir dir;
  SurfaceFiles::TiffSpec spec;
  spec.bits = 32;
  spec.sampleFormat = SAMPLEFORMAT_IEEEFP;
  spec.samples = {0.5, 0.25, 0.125, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  SurfaceFiles::WriteTiff(dir / "floats.tif", spec);
  TlPryxTest::WriteText(dir / "load.json", R"({"steps": [{"name": "load", "tool": "ZykAppSurfaceDataLoad",
      "params": {"LoadFileLocal/CustomConfig": true, "LoadFileLocal/XScale": 0.05, "LoadFileLocal/YScale": 0.25,
                 "LoadFileLocal/XOffset": 3, "LocalMode": true, "LoadFileLocal/FolderPathLocal": ".",
                 "LoadFileLocal/FormatLocal": "tif", "LoadFileLocal/FileLocal": "floats.tif", "LoadFileLocal/AutoLoad": true},
      "inputs": {"StreamInput": {"kind": "empty", "count": 1}}}]})");
  const auto result = TlPryxTest::RunProgram(TlPryxTest::BinDir() / "tlpryx",
                                             {"run", (dir / "load.json").string(), "--out", (dir / "out").string()},
                                             {{"TLPRYX_WORKSPACE", (dir / "ws").string()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const TlPryx::SurfaceImage loaded = TlPryx::ReadSurfaceTiff(dir / "out" / "load" / "Surface_0.tif");
  EXPECT_EQ(loaded.scale[0], 0.05);
  EXPECT_EQ(loaded.scale[1], 0.25);
  EXPECT_EQ(loaded.offset[0], 3.0);
}

// x, y, z per pixel as float samples; a pixel with a NaN is no point and is left out of the PLY, the
// others keep their values and their row order.
TEST(SurfaceDataLoad_Job, FloatRgbTiffBecomesAPlyPointCloud) {
  TlPryxTest::TempDir dir;
  const fs::path tlpryx = TlPryxTest::BinDir() / "tlpryx";
  SurfaceFiles::TiffSpec spec;
  spec.width = 3;
  spec.length = 2;
  spec.bits = 32;
  spec.sampleFormat = SAMPLEFORMAT_IEEEFP;
  spec.samplesPerPixel = 3;
  spec.samples = {0.5, -1.25, 3.0,   1.5, -1.25, 3.125,  2.5, -1.25, NAN,
                  0.5, 0.75,  -2.5,  1.5, 0.75,  1e-3,   2.5, 0.75,  1234.5};
  fs::create_directories(dir / "in");
  SurfaceFiles::WriteTiff(dir / "in" / "cloud.tif", spec);

  const nlohmann::json load = {
      {"name", "cloud"},
      {"steps",
       {{{"name", "load"},
         {"tool", "ZykAppSurfaceDataLoad"},
         {"params",
          {{"LoadFileLocal/FolderPathLocal", (dir / "in").string()},
           {"LocalMode", true},
           {"LoadFileLocal/FormatLocal", "tif"},
           {"LoadFileLocal/LoadTifAsPointCloud", true},
           {"LoadFileLocal/AutoLoad", true}}},
         {"inputs", {{"StreamInput", {{"kind", "empty"}, {"count", 1}}}}}}}}};
  TlPryxTest::WriteText(dir / "cloud.json", load.dump());
  const auto result = TlPryxTest::RunProgram(tlpryx, {"run", (dir / "cloud.json").string(), "--out", (dir / "out").string()},
                                             {{"TLPRYX_WORKSPACE", (dir / "ws").string()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const std::string status = TlPryxTest::ReadText(dir / "out" / "load" / "Status.jsonl");
  EXPECT_EQ(nlohmann::json::parse(status.substr(0, status.find('\n')))["value"], 1) << status;

  const fs::path ply = dir / "out" / "load" / "RawSurface_0.ply";
  ASSERT_TRUE(fs::is_regular_file(ply)) << result.out << result.err;
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(ply.string(), 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  ASSERT_EQ(scene->mNumMeshes, 1u);
  const aiMesh* mesh = scene->mMeshes[0];
  std::vector<std::array<float, 3>> points;
  for (unsigned i = 0; i < mesh->mNumVertices; ++i)
    points.push_back({mesh->mVertices[i].x, mesh->mVertices[i].y, mesh->mVertices[i].z});
  const std::vector<std::array<float, 3>> expected = {
      {0.5f, -1.25f, 3.0f}, {1.5f, -1.25f, 3.125f}, {0.5f, 0.75f, -2.5f}, {1.5f, 0.75f, 1e-3f}, {2.5f, 0.75f, 1234.5f}};
  EXPECT_EQ(points, expected);
}

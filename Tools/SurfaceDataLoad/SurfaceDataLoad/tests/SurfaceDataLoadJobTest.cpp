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
#include <zApi/zSystemPath.h>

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

namespace {

// A load step with `params` (in their order) and one input set, optionally read by the barcode tool,
// written as load.json in `folder` and run into `out`.
ZykTest::ProgramRun RunLoadJob(const fs::path& folder, const nlohmann::ordered_json& params, const fs::path& out,
                                  bool read = false) {
  using Ordered = nlohmann::ordered_json;
  Ordered steps = Ordered::array();
  steps.push_back({{"name", "load"},
                   {"tool", "ZykAppSurfaceDataLoad"},
                   {"params", params},
                   {"inputs", {{"StreamInput", {{"kind", "empty"}, {"count", 1}}}}}});
  if (read)
    steps.push_back({{"name", "read"},
                     {"tool", "ZykAppSurfaceBarcode"},
                     {"params", {{"UseRegion", false}, {"DataType", "Heightmap"}}},
                     {"inputs", {{"SurfaceInput", {{"from", "load/Surface"}}}}}});
  TlPryxTest::WriteText(folder / "load.json", Ordered({{"name", "load"}, {"steps", steps}}).dump());
  return TlPryxTest::RunProgram(TlPryxTest::BinDir() / "tlpryx",
                                {"run", (folder / "load.json").string(), "--out", out.string()},
                                {{"TLPRYX_WORKSPACE", (folder / "ws").string()}});
}

nlohmann::ordered_json LocalFile(const std::string& file) {
  return {{"LocalMode", true},
          {"LoadFileLocal/FolderPathLocal", "."},
          {"LoadFileLocal/FormatLocal", file.substr(file.rfind('.') + 1)},
          {"LoadFileLocal/FileLocal", file},
          {"LoadFileLocal/AutoLoad", true}};
}

} // namespace

// A file the tool reports it cannot load fails the run: exit 1, the step, the input set and the
// tool's reason at the end, and the outputs of the earlier run in the same folder stay as they were
// (no Status -999 and empty surface in their place, no barcode read on nothing).
TEST(SurfaceDataLoad_Job, AFileTheToolCannotLoadFailsTheRunAndKeepsTheEarlierOutputs) {
  TlPryxTest::TempDir dir;
  SurfaceFiles::TiffSpec good;
  good.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  good.tags = {{33550, TIFF_DOUBLE, {0.5, 0.5, 0.01}}, {33922, TIFF_DOUBLE, {0, 0, 0, 1, 2, 3}}};
  SurfaceFiles::WriteTiff(dir / "good.tif", good);
  const std::string whole = TlPryxTest::ReadText(dir / "good.tif");
  TlPryxTest::WriteText(dir / "trunc.tif", whole.substr(0, 40));
  SurfaceFiles::TiffSpec floats; // no placement tags: its spacing must come from the job
  floats.bits = 32;
  floats.sampleFormat = SAMPLEFORMAT_IEEEFP;
  floats.samples = {0.5, 0.25, 0.125, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  SurfaceFiles::WriteTiff(dir / "floats.tif", floats);
  std::string bomb = "ZSRF"; // a header that claims more points than a surface holds
  for (const uint32_t v : {1u, 20000u, 20000u, 0u})
    for (int i = 0; i < 4; ++i) bomb.push_back(static_cast<char>(v >> (8 * i)));
  bomb.append(56, '\0');
  TlPryxTest::WriteText(dir / "bomb.srf", bomb);

  const fs::path out = dir / "results";
  const auto first = RunLoadJob(dir.Path(), LocalFile("good.tif"), out, true);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  const std::string status = TlPryxTest::ReadText(out / "load" / "Status.jsonl");
  const std::string found = TlPryxTest::ReadText(out / "read" / "Found.jsonl");

  struct Case {
    const char* file;
    const char* reason;
  };
  for (const Case& c : {Case{"trunc.tif", "trunc.tif"}, Case{"floats.tif", "32-bit TIFF requires GeoTIFF metadata or Custom Config"},
                        Case{"bomb.srf", "bomb.srf claims 20000 x 20000 points"}}) {
    SCOPED_TRACE(c.file);
    const auto failed = RunLoadJob(dir.Path(), LocalFile(c.file), out, true);
    EXPECT_EQ(failed.exitCode, 1) << failed.err;
    const std::string last = failed.err.substr(failed.err.rfind("tlpryx: "));
    EXPECT_NE(last.find("step 'load': the tool reported an error for input set 0: SurfaceDataLoad: "), std::string::npos)
        << failed.err;
    EXPECT_NE(last.find(c.reason), std::string::npos) << failed.err;
    EXPECT_EQ(TlPryxTest::ReadText(out / "load" / "Status.jsonl"), status);
    EXPECT_EQ(TlPryxTest::ReadText(out / "read" / "Found.jsonl"), found);
  }
}

// Errors name the key whose value is wrong or missing and the reason where the tool gives none.
TEST(SurfaceDataLoad_Job, ErrorsNameTheKeyAndTheReason) {
  TlPryxTest::TempDir dir;
  SurfaceFiles::TiffSpec spec;
  spec.samples = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  SurfaceFiles::WriteTiff(dir / "plate.tif", spec);
  const fs::path out = dir / "out";

  // A folder that is not there, with the keys in the README's order: its key, not the last one set.
  nlohmann::ordered_json params = LocalFile("plate.tif");
  params["LoadFileLocal/FolderPathLocal"] = "./nowhere";
  auto result = RunLoadJob(dir.Path(), params, out);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("'LoadFileLocal/FolderPathLocal' = '" + zApi::PathText(dir / "nowhere") + "' names no folder here"),
            std::string::npos)
      << result.err;
  EXPECT_EQ(result.err.find("'LoadFileLocal/AutoLoad' = true"), std::string::npos) << result.err;

  // Without a folder: the tool's own one is not here, and the key is named as not given.
  params.erase("LoadFileLocal/FolderPathLocal");
  result = RunLoadJob(dir.Path(), params, out);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("'LoadFileLocal/FolderPathLocal' is not given, and the tool's own folder "
                            "'C:/TlTools/SurfaceData' is not here"),
            std::string::npos)
      << result.err;

  // A refused true/false has nothing to do with the folders.
  params = LocalFile("plate.tif");
  params["LocalMode"] = "true";
  result = RunLoadJob(dir.Path(), params, out);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("'LocalMode'"), std::string::npos) << result.err;
  EXPECT_EQ(result.err.find("the folders:"), std::string::npos) << result.err;

  // Local mode without AutoLoad loads nothing on an input set: the tool's status, and why.
  params = LocalFile("plate.tif");
  params.erase("LoadFileLocal/AutoLoad");
  result = RunLoadJob(dir.Path(), params, out);
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_NE(result.err.find("status -996"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("in local mode a file is loaded on each input set only with 'LoadFileLocal/AutoLoad' true"),
            std::string::npos)
      << result.err;
}

// The simulator under tlpryx: the bundled jobs write height maps (TIFF, PNG) and PLY files that a
// reader of its own (the mesh library) reads back, and `tlpryx info --json` matches the committed
// inventory.
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <host/HostTestSupport.h>
#include <zApiTest/TempDriveRoot.h>
#include "SurfaceTiff.h"

namespace fs = std::filesystem;
using TlPryxTest::RunProgram;

namespace {

// The header of a PLY file, up to and including "end_header\n".
std::string PlyHeader(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::string header, line;
  while (std::getline(in, line)) {
    header += line + "\n";
    if (line == "end_header") break;
  }
  return header;
}

TlPryxTest::ProcessResult RunJob(const std::string& job, const fs::path& out, const std::string& drives) {
  return RunProgram(TlPryxTest::BinDir() / "tlpryx",
                    {"run", std::string(SIMULATOR_EXAMPLES_DIR) + "/" + job, "--out", out.string()},
                    {{"ZAPI_DRIVE_ROOT", drives}});
}

} // namespace

TEST(Simulator_Job, SphereOnAPlaneAsHeightMapAndPointCloud) {
  TlPryxTest::TempDir dir;
  const zApiTest::TempDriveRoot drives;
  const auto result = RunJob("sphere.json", dir / "out", drives.Root());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.err.find("not written"), std::string::npos) << result.err;
  const fs::path out = dir / "out";
  for (const char* name : {"heightmap/Surface_0.tif", "heightmap/Surface_0.intensity.tif", "heightmap/Surface_0.png",
                           "cloud/PointCloud_0.ply"})
    EXPECT_TRUE(fs::is_regular_file(out / name)) << name;

  const TlPryx::SurfaceImage surface = TlPryx::ReadSurfaceTiff(out / "heightmap/Surface_0.tif");
  EXPECT_EQ(surface.width, 600u);
  EXPECT_EQ(surface.length, 500u);

  // The point cloud: every grid point sees the plane or the sphere, 300 x 250 of them.
  const fs::path ply = out / "cloud/PointCloud_0.ply";
  const std::string header = PlyHeader(ply);
  EXPECT_NE(header.find("format binary_little_endian 1.0\n"), std::string::npos) << header;
  EXPECT_NE(header.find("element vertex 75000\n"), std::string::npos) << header;
  EXPECT_EQ(fs::file_size(ply), header.size() + 75000u * 12u);
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(ply.string(), 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  ASSERT_GE(scene->mNumMeshes, 1u);
  const aiMesh* mesh = scene->mMeshes[0];
  EXPECT_EQ(mesh->mNumVertices, 75000u);
  float top = -1e9f;
  for (unsigned i = 0; i < mesh->mNumVertices; ++i) top = std::max(top, mesh->mVertices[i].z);
  EXPECT_NEAR(top, 20.0f, 0.05f) << "the sphere's top";
}

TEST(Simulator_Job, TiltedCylinderAsHeightMapAndMesh) {
  TlPryxTest::TempDir dir;
  const zApiTest::TempDriveRoot drives;
  const auto result = RunJob("cylinder.json", dir / "out", drives.Root());
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path ply = dir / "out/mesh/Mesh_0.ply";
  ASSERT_TRUE(fs::is_regular_file(ply));
  EXPECT_TRUE(fs::is_regular_file(dir / "out/heightmap/Surface_0.tif"));
  const std::string header = PlyHeader(ply);
  EXPECT_NE(header.find("element face "), std::string::npos) << header;
  EXPECT_NE(header.find("property list uchar uint vertex_indices\n"), std::string::npos) << header;
  Assimp::Importer importer;
  const aiScene* scene = importer.ReadFile(ply.string(), 0);
  ASSERT_NE(scene, nullptr) << importer.GetErrorString();
  const aiMesh* mesh = scene->mMeshes[0];
  EXPECT_EQ(mesh->mNumFaces, 4u * 128u) << "a cylinder of 128 segments";
  // The far end of the axis: 30 mm along the axis tilted by 60 degrees, 6 mm up.
  float top = -1e9f;
  for (unsigned i = 0; i < mesh->mNumVertices; ++i) top = std::max(top, mesh->mVertices[i].z);
  EXPECT_NEAR(top, 6.0f + 30.0f * 0.5f + 6.0f * std::sqrt(3.0f) / 2.0f, 0.1f);
}

// The file lists show the folders' contents: a fresh drive root (on Windows, drive C: without what other tests
// made there) keeps the inventory the same anywhere.
TEST(Simulator_Job, InfoMatchesTheCommittedInventory) {
  const zApiTest::TempDriveRoot drives;
  const auto result = RunProgram(TlPryxTest::BinDir() / "tlpryx", {"info", "--json", "ZykAppSurfaceSimulator"},
                                 {{"ZAPI_DRIVE_ROOT", drives.Root()}});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  const fs::path golden = fs::path(SIMULATOR_TESTS_DIR) / "SurfaceSimulatorInfo.json";
  EXPECT_EQ(result.out, TlPryxTest::ReadText(golden))
      << "regenerate with: ZAPI_DRIVE_ROOT=$(mktemp -d) tlpryx info --json ZykAppSurfaceSimulator > " << golden.string();
}

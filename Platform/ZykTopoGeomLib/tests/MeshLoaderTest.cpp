// Meshes of the external file list, read for real.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zApi/zSystemPath.h>
#include <zApiTest/TempDriveRoot.h>
#include <ZykTopoGeomLib/ZykTopoGeomLib.h>
#include <topo/TopoTestHooks.h>

namespace fs = std::filesystem;

namespace {

// The folder of input slot 0.
const std::string kFolder = "C:/TlTools/TopoGeom/External";

// Three vertices of three floats each, 36 bytes, laid out the way a binary STL triangle stores
// them.
struct Tri {
  float v[3][3];
};

// A closed box of 12 triangles from (0,0,0) to (sx,sy,sz).
std::vector<Tri> Box(float sx, float sy, float sz) {
  // Corners 0 to 3 form the bottom at z = 0, and corners 4 to 7 form the top at z = sz.
  const float p[8][3] = {{0, 0, 0}, {sx, 0, 0}, {sx, sy, 0}, {0, sy, 0}, {0, 0, sz}, {sx, 0, sz}, {sx, sy, sz}, {0, sy, sz}};
  // Two triangles per side share the 8 corners, so a loader that joins equal positions ends up
  // with 8 vertices.
  const int faces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                            {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};
  std::vector<Tri> out;
  for (const auto& f : faces) {
    Tri t{};
    for (int k = 0; k < 3; ++k) std::memcpy(t.v[k], p[f[k]], sizeof t.v[k]);
    out.push_back(t);
  }
  return out;
}

std::string BinaryStl(const std::vector<Tri>& tris) {
  // An 80-byte header of spaces, followed by the triangle count as a 4-byte integer in host byte
  // order.
  std::string out(80, ' ');
  const uint32_t n = static_cast<uint32_t>(tris.size());
  out.append(reinterpret_cast<const char*>(&n), 4);
  for (const Tri& t : tris) {
    const float normal[3] = {0, 0, 0};
    out.append(reinterpret_cast<const char*>(normal), sizeof normal);
    out.append(reinterpret_cast<const char*>(t.v), sizeof t.v);
    // Each record is a zero normal (12 bytes), the vertices (36 bytes) and a 2-byte attribute, 50
    // bytes in all, so the box gives 84 + 12 × 50 = 684 bytes.
    out.append(2, '\0');
  }
  return out;
}

std::string AsciiStl(const std::vector<Tri>& tris) {
  std::string out = "solid test\n";
  for (const Tri& t : tris) {
    out += " facet normal 0 0 0\n  outer loop\n";
    for (const auto& v : t.v)
      out += "   vertex " + std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\n";
    out += "  endloop\n endfacet\n";
  }
  return out + "endsolid test\n";
}

class ZykTopo_MeshLoader : public ::testing::Test {
protected:
  zApiTest::TempDriveRoot root;
  ZykTopoTest::ScopedElement e;
  // Writes the bytes unchanged under the temporary root and returns the engine-side path, not the
  // native one.
  std::string Put(const std::string& name, const std::string& bytes) {
    fs::create_directories(root.Native(kFolder));
    std::ofstream(root.Native(kFolder + "/" + name), std::ios::binary) << bytes;
    return kFolder + "/" + name;
  }
  std::string Message() const { return ZykGlobalParams_ErrorMessage(e.gp()); }
};

} // namespace

TEST_F(ZykTopo_MeshLoader, ReadsBinaryAndAsciiStl) {
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {{"box.stl", BinaryStl(Box(10, 20, 30))}, {"BoxAscii.STL", AsciiStl(Box(10, 20, 30))}};
  for (const Case& c : cases) {
    // The second case has an upper-case .STL extension and is read just as well.
    ASSERT_EQ(ZykElement_LoadMeshFile(e.get(), Put(c.name, c.bytes).c_str()), zOK) << c.name << ": " << Message();
    const ZykTopoTest::MeshInfo mesh = ZykTopoTest::MeshOf(e.get());
    EXPECT_EQ(mesh.triangleCount, 12u) << c.name;
    EXPECT_EQ(mesh.vertexCount, 8u) << c.name << ": shared corners are joined";
    EXPECT_EQ(mesh.min.X, 0);
    EXPECT_EQ(mesh.max.X, 10);
    EXPECT_EQ(mesh.max.Y, 20);
    EXPECT_EQ(mesh.max.Z, 30);
    EXPECT_EQ(mesh.source, kFolder + "/" + c.name);
    // After a successful load, the global params report an info message rather than an error.
    EXPECT_EQ(ZykGlobalParams_HasErrorMessage(e.gp()), ZYK_MESSAGE_INFO);
  }
}

// A folder and a file named in Latin, Greek and CJK letters at once, which no ANSI code page of Windows
// holds: the mesh is checked and imported through the system's path.
TEST_F(ZykTopo_MeshLoader, ReadsAMeshInAFolderNamedInAnyScript) {
  const std::string folder = kFolder + "/Prüfung Δοκιμή 測定";
  // The non-ASCII folder and file are created through zApi::SystemPath, while the engine is given
  // the same path as a plain std::string.
  const fs::path native = zApi::SystemPath(root.Native(folder));
  fs::create_directories(native);
  std::ofstream(native / zApi::SystemPath("Würfel 測.stl"), std::ios::binary) << BinaryStl(Box(10, 20, 30));
  ASSERT_EQ(ZykElement_LoadMeshFile(e.get(), (folder + "/Würfel 測.stl").c_str()), zOK) << Message();
  EXPECT_EQ(ZykTopoTest::MeshOf(e.get()).triangleCount, 12u);
  EXPECT_EQ(ZykTopoTest::MeshOf(e.get()).max.Z, 30);
}

TEST_F(ZykTopo_MeshLoader, ReadsObj) {
  // Four vertices and four triangles with 1-based indices; the highest z is 6.
  const std::string obj = "v 0 0 0\nv 4 0 0\nv 0 5 0\nv 0 0 6\nf 1 2 3\nf 1 2 4\nf 1 3 4\nf 2 3 4\n";
  ASSERT_EQ(ZykElement_LoadMeshFile(e.get(), Put("tetra.obj", obj).c_str()), zOK) << Message();
  const ZykTopoTest::MeshInfo mesh = ZykTopoTest::MeshOf(e.get());
  EXPECT_EQ(mesh.triangleCount, 4u);
  EXPECT_EQ(mesh.max.Z, 6);
}

TEST_F(ZykTopo_MeshLoader, RefusesWhatIsNoMeshAndKeepsTheLoadedOne) {
  ASSERT_EQ(ZykElement_LoadMeshFile(e.get(), Put("good.stl", BinaryStl(Box(1, 1, 1))).c_str()), zOK);
  std::string truncated = BinaryStl(Box(1, 1, 1));
  // 200 bytes hold the 84-byte head, two full 50-byte triangles and 16 bytes of the third, while
  // the count still says 12.
  truncated.resize(200);
  struct Case {
    const char* what;
    std::string path;
    zStatus status;
  } cases[] = {
      {"empty file", Put("empty.stl", ""), zERROR_FORMAT},
      {"text that is no STL", Put("words.stl", "this is not a mesh at all\n"), zERROR_FORMAT},
      {"truncated binary STL", Put("cut.stl", truncated), zERROR_FORMAT},
      {"binary STL claiming no triangles", Put("none.stl", BinaryStl({})), zERROR_FORMAT},
      {"not a mesh extension", Put("picture.png", "png"), zERROR_UNSUPPORTED},
      {"missing file", kFolder + "/absent.stl", zERROR_NOT_FOUND},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ZykElement_LoadMeshFile(e.get(), c.path.c_str()), c.status) << c.what;
    EXPECT_EQ(ZykGlobalParams_HasErrorMessage(e.gp()), ZYK_MESSAGE_ERROR) << c.what;
    // Every refusal sets an error message but leaves good.stl as the loaded mesh.
    EXPECT_EQ(ZykTopoTest::MeshOf(e.get()).source, kFolder + "/good.stl") << c.what;
  }
}

namespace {

// A PLY header over the tetrahedron's four vertices and four faces, in `format`.
std::string PlyHeader(const std::string& format, const std::string& vertices = "4", const std::string& faces = "4") {
  // The vertex and face counts are strings so that tests can declare counts the body does not
  // match. Each face is a list with a one-byte count and int indices.
  return "ply\nformat " + format + " 1.0\ncomment made for the test\nelement vertex " + vertices +
         "\nproperty float x\nproperty float y\nproperty float z\nelement face " + faces +
         "\nproperty list uchar int vertex_indices\nend_header\n";
}

const float kTetra[4][3] = {{0, 0, 0}, {4, 0, 0}, {0, 5, 0}, {0, 0, 6}};
// Zero-based indices into kTetra, as PLY uses.
const int kTetraFaces[4][3] = {{0, 2, 1}, {0, 1, 3}, {0, 3, 2}, {1, 2, 3}};

std::string AsciiPly() {
  std::string out = PlyHeader("ascii");
  for (const auto& v : kTetra) out += std::to_string(v[0]) + " " + std::to_string(v[1]) + " " + std::to_string(v[2]) + "\n";
  for (const auto& f : kTetraFaces) out += "3 " + std::to_string(f[0]) + " " + std::to_string(f[1]) + " " + std::to_string(f[2]) + "\n";
  return out;
}

// The tetrahedron as binary PLY, little- or big-endian.
std::string BinaryPly(bool little) {
  std::string out = PlyHeader(little ? "binary_little_endian" : "binary_big_endian");
  // Appends n bytes from p, reversed for big-endian output on the assumption that the host is
  // little-endian.
  auto put = [&](const void* p, size_t n) {
    std::string bytes(static_cast<const char*>(p), n);
    if (!little) std::reverse(bytes.begin(), bytes.end()); // the test machines are little-endian
    out += bytes;
  };
  for (const auto& v : kTetra)
    for (float c : v) put(&c, 4);
  for (const auto& f : kTetraFaces) {
    // The one-byte list count of 3 needs no swapping.
    out += '\3';
    for (int i : f) put(&i, 4);
  }
  return out;
}

} // namespace

// The importer reads an unsigned list size of "+3" as 0, so the face has no corner although the file
// looks whole. Such a face once stopped the process in the importer's triangulation; it is refused.
TEST_F(ZykTopo_MeshLoader, FacesTheImporterReadsWithoutCornersAreRefused) {
  ASSERT_EQ(ZykElement_LoadMeshFile(e.get(), Put("good.stl", BinaryStl(Box(1, 1, 1))).c_str()), zOK);
  for (const char* face : {"3 0 2 1", "3 1 2 3"}) {
    std::string ply = AsciiPly();
    // Replaces the leading 3 of the first face, and in the second pass of the last face, with
    // "+3".
    ply.replace(ply.find(face), 1, "+3");
    EXPECT_EQ(ZykElement_LoadMeshFile(e.get(), Put("plus.ply", ply).c_str()), zERROR_FORMAT) << face;
    EXPECT_EQ(ZykGlobalParams_HasErrorMessage(e.gp()), ZYK_MESSAGE_ERROR) << face;
    // The message quotes the file name and says that it is malformed.
    EXPECT_THAT(Message(), ::testing::HasSubstr("\"plus.ply\" is malformed")) << face;
    EXPECT_EQ(ZykTopoTest::MeshOf(e.get()).source, kFolder + "/good.stl") << face;
  }
}

TEST_F(ZykTopo_MeshLoader, ReadsPlyAndObjInTheirForms) {
  struct Case {
    const char* name;
    std::string bytes;
    size_t triangles;
  } cases[] = {
      {"ascii.ply", AsciiPly(), 4},
      {"little.ply", BinaryPly(true), 4},
      {"big.ply", BinaryPly(false), 4},
      {"corners.obj", "v 0 0 0\nv 4 0 0\nv 4 5 0\nv 0 5 6\nvt 0 0\nvn 0 0 1\ng part\ns off\n"
                      "f 1/1/1 2/1/1 3/1/1 4/1/1\nf -4//1 -3//1 -1//1\n", 3},
  };
  for (const Case& c : cases) {
    // big.ply must be read with its bytes swapped back, which gives the same 4 triangles as
    // little.ply.
    ASSERT_EQ(ZykElement_LoadMeshFile(e.get(), Put(c.name, c.bytes).c_str()), zOK) << c.name << ": " << Message();
    const ZykTopoTest::MeshInfo mesh = ZykTopoTest::MeshOf(e.get());
    // corners.obj yields 3 triangles. Its quad splits into two, and the face -4//1 -3//1 -1//1
    // counts back from the last vertex to vertices 1, 2 and 4; its vt, vn, g and s lines are
    // accepted.
    EXPECT_EQ(mesh.triangleCount, c.triangles) << c.name;
    // All four cases reach y = 5 and z = 6.
    EXPECT_EQ(mesh.max.Y, 5) << c.name;
    EXPECT_EQ(mesh.max.Z, 6) << c.name;
  }
}

// Files that once kept the importer busy for minutes, took all memory or leaked: each is refused
// before the importer sees it, with a message naming the file, and the loaded mesh stays.
TEST_F(ZykTopo_MeshLoader, RefusesHostileFilesBeforeTheImporter) {
  ASSERT_EQ(ZykElement_LoadMeshFile(e.get(), Put("good.stl", BinaryStl(Box(1, 1, 1))).c_str()), zOK);
  // The header claims 400000000 vertices, but only 12 bytes, one vertex, follow, so the count
  // alone must get the file refused.
  std::string manyVertices = PlyHeader("binary_little_endian", "400000000", "1");
  manyVertices += std::string(12, '\0');
  std::string tetraBadCorner = AsciiPly();
  // Turns the last face into 1 2 4, although the tetrahedron only has indices 0 to 3.
  tetraBadCorner.replace(tetraBadCorner.rfind("3 1 2 3"), 7, "3 1 2 4");
  std::string stlShortFacet = AsciiStl(Box(1, 1, 1));
  // Removes the first vertex line with its newline, so the first facet has only two vertices.
  stlShortFacet.erase(stlShortFacet.find("   vertex"), stlShortFacet.find('\n', stlShortFacet.find("   vertex")) + 1 -
                                                                  stlShortFacet.find("   vertex"));
  struct Case {
    const char* name;
    std::string bytes;
    zStatus status;
    const char* why;
  } cases[] = {
      {"header.ply", std::string("ply\nformat ascii 1.0\neleme\x02np", 29), zERROR_FORMAT, "is no line of a header"},
      {"faces.ply", PlyHeader("ascii", "3", "400000000") + "0 0 0\n1 0 0\n0 1 0\n3 0 1 2\n", zERROR_BUFFER_SIZE,
       "400000000 triangles, more than the 4000000"},
      {"vertices.ply", manyVertices, zERROR_BUFFER_SIZE, "400000000 vertices, more than the 4000000"},
      {"short.ply", PlyHeader("binary_big_endian", "1000000", "2") + std::string(40, '\1'), zERROR_FORMAT,
       "more than its"},
      {"corner.ply", tetraBadCorner, zERROR_FORMAT, "refers to a vertex the file does not have"},
      {"nofaces.ply", PlyHeader("ascii", "1", "0") + "0 0 0\n", zERROR_FORMAT, "holds no triangle"},
      {"short.stl", stlShortFacet, zERROR_FORMAT, "is not a vertex of three finite numbers"},
      {"corner.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 4\n", zERROR_FORMAT, "refers to 4, which the file does not give"},
      {"other.obj", "v 0 0 0\nv 1 0 0\nv 0 1 0\ncall other.obj\nf 1 2 3\n", zERROR_FORMAT, "is no statement of a mesh"},
  };
  // header.ply is 29 bytes whose header breaks off inside a line. faces.ply and vertices.ply
  // exceed the 4000000 limit that the message names. short.ply declares 1000000 big-endian
  // vertices, which is under that limit, but supplies only 40 bytes. nofaces.ply declares no face.
  // corner.obj points at a fourth vertex when it has only three, and other.obj holds a statement
  // that no mesh uses.
  for (const Case& c : cases) {
    EXPECT_EQ(ZykElement_LoadMeshFile(e.get(), Put(c.name, c.bytes).c_str()), c.status) << c.name;
    EXPECT_EQ(ZykGlobalParams_HasErrorMessage(e.gp()), ZYK_MESSAGE_ERROR) << c.name;
    // The message quotes the file name and carries the reason given for the case.
    EXPECT_THAT(Message(), ::testing::HasSubstr(std::string("\"") + c.name + "\"")) << c.name;
    EXPECT_THAT(Message(), ::testing::HasSubstr(c.why)) << c.name;
    // The refused file never replaces good.stl.
    EXPECT_EQ(ZykTopoTest::MeshOf(e.get()).source, kFolder + "/good.stl") << c.name;
  }
}

// Point clouds and meshes written as PLY, read back by a small reader of the format written here from
// the format's description (header lines, then little-endian records as the header declares them).
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>

#include "HostError.h"
#include "HostTestSupport.h"
#include "OutputWriter.h"
#include "PlyWriter.h"

using namespace TlPryx;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// One "element" header line with its count, followed by its property lines; a list property keeps
// its count type and item type inside the type string, e.g. "list uchar uint".
struct PlyElement {
  std::string name;
  size_t count = 0;
  std::vector<std::pair<std::string, std::string>> properties; // type, name ("list uchar uint" for lists)
};

// ReadPly's result: the header facts and the decoded records, where only elements named "vertex"
// and "face" keep their rows.
struct PlyFile {
  std::string format;
  std::vector<PlyElement> elements;
  std::vector<std::vector<double>> vertices; // one value per vertex property
  std::vector<std::vector<uint32_t>> faces;
};

// Byte widths of the PLY scalar types; any other type throws instead of misreading the bytes that
// follow.
size_t SizeOf(const std::string& type) {
  if (type == "uchar" || type == "char") return 1;
  if (type == "short" || type == "ushort") return 2;
  if (type == "float" || type == "int" || type == "uint") return 4;
  if (type == "double") return 8;
  throw std::runtime_error("unknown PLY type " + type);
}

// Assembles the bytes little-endian, with byte i shifted by 8*i, so bytes 01 02 give 0x0201 = 513;
// "float" reinterprets the low four bytes' bits, "int" sign-extends them, and any other type
// returns the assembled integer.
double ReadValue(const std::string& type, const uint8_t* p) {
  uint64_t raw = 0;
  for (size_t i = 0; i < SizeOf(type); ++i) raw |= static_cast<uint64_t>(p[i]) << (8 * i);
  if (type == "float") {
    const auto bits = static_cast<uint32_t>(raw);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
  }
  if (type == "int") return static_cast<int32_t>(raw);
  return static_cast<double>(raw);
}

// The text must start with "ply\n" and contain "end_header\n"; records follow in the header's
// element order and must use up every byte exactly.
PlyFile ReadPly(const std::string& bytes) {
  PlyFile ply;
  const size_t end = bytes.find("end_header\n");
  // rfind with position 0 is a prefix test: it finds "ply\n" only at the very start.
  if (bytes.rfind("ply\n", 0) != 0 || end == std::string::npos) throw std::runtime_error("no PLY header");
  std::istringstream header(bytes.substr(0, end));
  std::string line;
  while (std::getline(header, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "format") {
      std::string version;
      // The version word is read only to consume it.
      words >> ply.format >> version;
    } else if (word == "element") {
      PlyElement e;
      words >> e.name >> e.count;
      ply.elements.push_back(e);
    } else if (word == "property") {
      std::string type, name;
      words >> type;
      if (type == "list") {
        std::string countType, itemType;
        words >> countType >> itemType;
        type = "list " + countType + " " + itemType;
      }
      words >> name;
      ply.elements.back().properties.emplace_back(type, name);
    }
  }
  // 11 is the length of "end_header\n", so p starts at the first byte of the binary body.
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data()) + end + 11;
  const auto* stop = reinterpret_cast<const uint8_t*>(bytes.data()) + bytes.size();
  for (const PlyElement& e : ply.elements) {
    for (size_t i = 0; i < e.count; ++i) {
      std::vector<double> values;
      std::vector<uint32_t> list;
      for (const auto& [type, name] : e.properties) {
        // A list is its count in countType followed by that many items in itemType; for "list
        // uchar uint" with a count byte of 3, it takes 1 + 3*4 = 13 bytes.
        if (type.rfind("list ", 0) == 0) {
          std::istringstream t(type.substr(5));
          std::string countType, itemType;
          t >> countType >> itemType;
          const auto n = static_cast<size_t>(ReadValue(countType, p));
          p += SizeOf(countType);
          for (size_t k = 0; k < n; ++k, p += SizeOf(itemType)) list.push_back(static_cast<uint32_t>(ReadValue(itemType, p)));
        } else {
          // Scalars are checked against the end, so a short body throws instead of reading past
          // the buffer.
          if (p + SizeOf(type) > stop) throw std::runtime_error("the records end early");
          values.push_back(ReadValue(type, p));
          p += SizeOf(type);
        }
      }
      // Vertex rows keep their values in property order, and face rows keep only their index list.
      if (e.name == "vertex") ply.vertices.push_back(values);
      if (e.name == "face") ply.faces.push_back(list);
    }
  }
  // Leftover bytes mean more was written than the header declared.
  if (p != stop) throw std::runtime_error("bytes after the last record");
  return ply;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Builds six points of which only points 0 and 2 are set, so a writer that drops null points
// leaves two; when intensity is on, those two points carry 7 and 250.
Tl::Object Cloud(bool intensity) {
  Tl::Object msg;
  EXPECT_EQ(TvPointCloudMsg_Construct(msg.Out(), 3, 2, intensity, nullptr), zOK);
  zPoint3d32f* points = TvPointCloudMsg_Points(msg.Get());
  points[0] = {1.5f, -2.0f, 0.25f};
  points[2] = {3.0f, 4.0f, -1.0f}; // points 1, 3, 4 and 5 stay null
  if (intensity) {
    TvPointCloudMsg_Intensity(msg.Get())[0] = 7;
    TvPointCloudMsg_Intensity(msg.Get())[2] = 250;
  }
  return msg;
}

// Four vertices (the origin and the three unit axes) and two triangles; lastIndex is the sixth
// index, so 3 makes a valid face and 4 names one vertex past the end.
Tl::Object Mesh(z32u lastIndex) {
  Tl::Object msg;
  EXPECT_EQ(TvMeshMsg_Construct(msg.Out(), 4, 2, nullptr), zOK);
  zPoint3d32f* v = TvMeshMsg_Vertices(msg.Get());
  v[0] = {0, 0, 0};
  v[1] = {1, 0, 0};
  v[2] = {0, 1, 0};
  v[3] = {0, 0, 1};
  const z32u indices[6] = {0, 1, 2, 0, 1, lastIndex};
  // Copies the six indices (24 bytes) over the message's index buffer.
  std::memcpy(TvMeshMsg_Indices(msg.Get()), indices, sizeof indices);
  return msg;
}

} // namespace

TEST(TlPryx_Ply, PointCloudsKeepTheirPointsThatAreNotNull) {
  for (bool intensity : {false, true}) {
    SCOPED_TRACE(intensity);
    const Tl::Object cloud = Cloud(intensity);
    // Round trip: encode the cloud, then decode the bytes with the reader above.
    const PlyFile ply = ReadPly(Text(EncodePly(cloud.Get())));
    EXPECT_EQ(ply.format, "binary_little_endian");
    ASSERT_EQ(ply.elements.size(), 1u);
    // Six points go in, but only the two non-null ones are counted and written.
    EXPECT_EQ(ply.elements[0].count, 2u);
    ASSERT_EQ(ply.vertices.size(), 2u);
    if (intensity) {
      EXPECT_THAT(ply.vertices[0], ElementsAre(1.5, -2.0, 0.25, 7));
      EXPECT_THAT(ply.vertices[1], ElementsAre(3.0, 4.0, -1.0, 250));
    } else {
      EXPECT_THAT(ply.vertices[0], ElementsAre(1.5, -2.0, 0.25));
      EXPECT_THAT(ply.vertices[1], ElementsAre(3.0, 4.0, -1.0));
    }
  }
}

TEST(TlPryx_Ply, MeshesKeepTheirVerticesAndFaces) {
  const Tl::Object mesh = Mesh(3);
  const PlyFile ply = ReadPly(Text(EncodePly(mesh.Get())));
  ASSERT_EQ(ply.elements.size(), 2u);
  EXPECT_EQ(ply.elements[1].name, "face");
  ASSERT_EQ(ply.vertices.size(), 4u);
  EXPECT_THAT(ply.vertices[3], ElementsAre(0.0, 0.0, 1.0));
  // The faces come back as the index triples that were given, in order.
  EXPECT_THAT(ply.faces, ElementsAre(ElementsAre(0u, 1u, 2u), ElementsAre(0u, 1u, 3u)));
  // A face naming a vertex the mesh does not have is refused, not written.
  const Tl::Object broken = Mesh(4);
  // The refusal names both the bad index and the vertex count.
  EXPECT_THAT(TlPryxTest::HostErrorText([&] { EncodePly(broken.Get()); }), HasSubstr("names vertex 4 of 4"));
}

// The empty second cloud produces no file, so PointCloud_1 is absent, yet the writer does not
// report it in skipped.
TEST(TlPryx_Ply, StepOutputsWriteOnePlyPerMessageAndSkipEmptyOnes) {
  TlPryxTest::TempDir dir;
  std::vector<RecordedOutput> recorded;
  Tl::Object empty;
  ASSERT_EQ(TvPointCloudMsg_Construct(empty.Out(), 0, 0, 0, nullptr), zOK);
  recorded.push_back(RecordedOutput{"PointCloud", TlPipe::Tools::OutputKind::Data, 0, 0, Cloud(false)});
  recorded.push_back(RecordedOutput{"PointCloud", TlPipe::Tools::OutputKind::Data, 1, 1, std::move(empty)});
  recorded.push_back(RecordedOutput{"PointCloud", TlPipe::Tools::OutputKind::Data, 2, 2, Cloud(true)});
  recorded.push_back(RecordedOutput{"Mesh", TlPipe::Tools::OutputKind::Data, 2, 3, Mesh(3)});
  const WrittenOutputs written = WriteStepOutputs(dir.Path(), recorded);
  EXPECT_TRUE(written.skipped.empty());
  EXPECT_EQ(TlPryxTest::ListNames(dir.Path()), (std::vector<std::string>{"Mesh_0.ply", "PointCloud_0.ply", "PointCloud_2.ply"}));
  // The third cloud was made with intensity, so its file declares four vertex properties.
  EXPECT_EQ(ReadPly(TlPryxTest::ReadText(dir / "PointCloud_2.ply")).elements[0].properties.size(), 4u);
}

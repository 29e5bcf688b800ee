/*
 * Turns a point cloud or mesh message into a PLY file held in memory. The header comes first and
 * must state the record counts, so the counts are worked out before any record is written: for
 * clouds by a first pass over the points, and for meshes from the message's counts. Every
 * multi-byte value goes through Put32, so the byte order is fixed whatever the machine's order.
 */
#include "PlyWriter.h"

#include <cstring>
#include <string>

#include <TlVision/TlVision.h>

#include "HostError.h"

namespace TlPryx {
namespace {

// Little-endian whatever the machine's order.
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  // The lowest byte goes first: 0x01020304 is stored as 04 03 02 01.
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

void PutFloat(std::vector<uint8_t>& out, float f) {
  uint32_t bits = 0;
  // memcpy moves the float's bit pattern into an integer without breaking aliasing rules, so the
  // float goes out as its raw IEEE bits.
  std::memcpy(&bits, &f, sizeof bits);
  Put32(out, bits);
}

void PutPoint(std::vector<uint8_t>& out, const zPoint3d32f& p) {
  PutFloat(out, p.x);
  PutFloat(out, p.y);
  PutFloat(out, p.z);
}

void PutText(std::vector<uint8_t>& out, const std::string& text) { out.insert(out.end(), text.begin(), text.end()); }

// A null `faces` leaves out the face element. Otherwise it points to the face count that is
// written into the header.
std::string Header(size_t vertices, bool intensity, const size_t* faces) {
  std::string h = "ply\nformat binary_little_endian 1.0\ncomment written by tlpryx\n";
  h += "element vertex " + std::to_string(vertices) + "\n";
  h += "property float x\nproperty float y\nproperty float z\n";
  if (intensity) h += "property uchar intensity\n";
  if (faces != nullptr) h += "element face " + std::to_string(*faces) + "\nproperty list uchar uint vertex_indices\n";
  return h + "end_header\n";
}

} // namespace

size_t PlyVertexCount(zObject msg) {
  if (TvMeshMsg_Is(msg)) return TvMeshMsg_VertexCount(msg);
  if (!TvPointCloudMsg_Is(msg)) return 0;
  const zSize count = TvPointCloudMsg_Width(msg) * TvPointCloudMsg_Length(msg);
  const zPoint3d32f* points = TvPointCloudMsg_Points(msg);
  size_t valid = 0;
  // Null points are counted in a pass of their own because the header, which states this count, is
  // written before the records.
  for (zSize i = 0; i < count; ++i) valid += TvPointCloud_IsNullPoint(&points[i]) ? 0 : 1;
  return valid;
}

std::vector<uint8_t> EncodePly(zObject msg) {
  std::vector<uint8_t> out;
  if (TvPointCloudMsg_Is(msg)) {
    const zSize count = TvPointCloudMsg_Width(msg) * TvPointCloudMsg_Length(msg);
    const zPoint3d32f* points = TvPointCloudMsg_Points(msg);
    const z8u* intensity = TvPointCloudMsg_Intensity(msg);
    const size_t valid = PlyVertexCount(msg);
    PutText(out, Header(valid, intensity != nullptr, nullptr));
    // Each record is three 4-byte floats, or 12 bytes, plus one byte of intensity. For example,
    // 1000 valid points with intensity take 13000 bytes after the header.
    out.reserve(out.size() + valid * (intensity != nullptr ? 13 : 12));
    for (zSize i = 0; i < count; ++i) {
      if (TvPointCloud_IsNullPoint(&points[i])) continue;
      PutPoint(out, points[i]);
      // Intensity is indexed by the grid position `i` and not by the output count, so it stays
      // with its own point when null points are skipped.
      if (intensity != nullptr) out.push_back(intensity[i]);
    }
    return out;
  }
  if (TvMeshMsg_Is(msg)) {
    const size_t vertices = TvMeshMsg_VertexCount(msg);
    const size_t faces = TvMeshMsg_TriangleCount(msg);
    const zPoint3d32f* v = TvMeshMsg_Vertices(msg);
    const z32u* idx = TvMeshMsg_Indices(msg);
    // Every index is checked before anything is written, so a bad face throws before any header or
    // record has been encoded.
    for (size_t i = 0; i < 3 * faces; ++i)
      if (idx[i] >= vertices)
        throw HostError("a mesh face names vertex " + std::to_string(idx[i]) + " of " + std::to_string(vertices));
    PutText(out, Header(vertices, false, &faces));
    // Each face takes 13 bytes: the count byte 3 and then three 4-byte indices.
    out.reserve(out.size() + vertices * 12 + faces * 13);
    for (size_t i = 0; i < vertices; ++i) PutPoint(out, v[i]);
    for (size_t f = 0; f < faces; ++f) {
      out.push_back(3);
      for (size_t k = 0; k < 3; ++k) Put32(out, idx[3 * f + k]);
    }
    return out;
  }
  throw HostError("only point clouds and meshes are written as PLY");
}

} // namespace TlPryx

// Point clouds and meshes as binary little-endian PLY: a header that names the element counts and
// their properties, then the records. A point cloud is its points that are not null (x, y, z as float,
// with an "intensity" uchar when it has intensities); a mesh its vertices (x, y, z as float) and its
// faces (a uchar count of 3 and three uint vertex indices).
#pragma once
#include <cstdint>
#include <vector>

#include <zApi/zObject.h>

namespace TlPryx {

// How many records a message would give: points that are not null, or a mesh's vertices.
size_t PlyVertexCount(zObject message);
// The file of a point cloud message or a mesh message; HostError for anything else and for a mesh face
// that names a vertex the mesh does not have.
std::vector<uint8_t> EncodePly(zObject message);

} // namespace TlPryx

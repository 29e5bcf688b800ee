// Triangle meshes: vertices in mm and three vertex indices per triangle.
#include <limits>

#include "MessageObjects.h"

using tlvision::As;
using tlvision::MeshObject;

zStatus TvMeshMsg_Construct(TvMeshMsg* msg, zSize vertexCount, zSize triangleCount, zAlloc) {
  return tlvision::Make<MeshObject>(msg, [&](MeshObject& obj) {
    // This refuses a triangle count whose index count, three per triangle, would overflow zSize.
    // The check runs before anything is allocated.
    if (triangleCount > std::numeric_limits<zSize>::max() / 3) return zERROR_PARAMETER;
    // Vertices start at the origin and indices at 0, so every triangle refers to vertex 0 until
    // the caller fills the arrays.
    obj.vertices.assign(vertexCount, zPoint3d32f{0, 0, 0});
    obj.indices.assign(triangleCount * 3, 0);
    return zOK;
  });
}

zBool TvMeshMsg_Is(zObject msg) { return As<MeshObject>(msg) != nullptr; }

zSize TvMeshMsg_VertexCount(TvMeshMsg msg) {
  auto* m = As<MeshObject>(msg);
  return m ? m->vertices.size() : 0;
}

zPoint3d32f* TvMeshMsg_Vertices(TvMeshMsg msg) {
  auto* m = As<MeshObject>(msg);
  // The result is null for an empty mesh as well as for a bad handle.
  return m && !m->vertices.empty() ? m->vertices.data() : nullptr;
}

zSize TvMeshMsg_TriangleCount(TvMeshMsg msg) {
  auto* m = As<MeshObject>(msg);
  // The index array is always sized as triangles times 3, so this division is exact.
  return m ? m->indices.size() / 3 : 0;
}

z32u* TvMeshMsg_Indices(TvMeshMsg msg) {
  auto* m = As<MeshObject>(msg);
  return m && !m->indices.empty() ? m->indices.data() : nullptr;
}

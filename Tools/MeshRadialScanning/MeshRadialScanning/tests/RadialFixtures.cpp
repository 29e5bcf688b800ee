/*
 * Builds the radial tests' inputs and reads their outputs: a closed cylinder mesh, the settings of
 * one frame, and a decoder that turns a surface message into heights in millimetres. CylinderMesh
 * sizes its message with CylinderTriangles, so the two must change together.
 */
#include "RadialFixtures.h"
#include <cmath>
#include <limits>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>

namespace RadialTesting {

size_t CylinderTriangles(int segments, int rings) {
  // Each band between rings gives two triangles per segment and each cap gives one, so 8 segments
  // and 1 ring give 8 × 4 = 32.
  return static_cast<size_t>(segments) * static_cast<size_t>(2 * rings + 2);
}

zObject CylinderMesh(double radius, double z0, double height, int segments, int rings) {
  const auto s = static_cast<size_t>(segments), r = static_cast<size_t>(rings);
  // The vertices are rings + 1 circles of `segments` points plus the two cap centres, so 8
  // segments and 1 ring give 18.
  const size_t vertices = s * (r + 1) + 2;
  zObject msg = nullptr;
  if (TvMeshMsg_Construct(&msg, vertices, CylinderTriangles(segments, rings), nullptr) != zOK) return nullptr;
  zPoint3d32f* v = TvMeshMsg_Vertices(msg);
  z32u* idx = TvMeshMsg_Indices(msg);
  constexpr double kPi = 3.14159265358979323846;
  for (size_t k = 0; k <= r; ++k)
    for (size_t j = 0; j < s; ++j) {
      const double a = 2 * kPi * static_cast<double>(j) / static_cast<double>(s);
      v[k * s + j] = zPoint3d32f{static_cast<float>(radius * std::cos(a)), static_cast<float>(radius * std::sin(a)),
                                 static_cast<float>(z0 + height * static_cast<double>(k) / static_cast<double>(r))};
    }
  const auto bottom = static_cast<z32u>(s * (r + 1)), top = bottom + 1;
  v[bottom] = zPoint3d32f{0, 0, static_cast<float>(z0)};
  v[top] = zPoint3d32f{0, 0, static_cast<float>(z0 + height)};
  size_t n = 0;
  auto tri = [&](size_t a, size_t b, size_t c) {
    idx[n++] = static_cast<z32u>(a);
    idx[n++] = static_cast<z32u>(b);
    idx[n++] = static_cast<z32u>(c);
  };
  for (size_t k = 0; k < r; ++k)
    for (size_t j = 0; j < s; ++j) {
      // a and b are neighbours on ring k, and c and d are the same on ring k + 1; the modulo
      // closes the last segment back onto vertex 0 of its ring.
      const size_t a = k * s + j, b = k * s + (j + 1) % s, c = a + s, d = b + s;
      tri(a, b, d);
      tri(a, d, c);
    }
  for (size_t j = 0; j < s; ++j) {
    // Each cap fans out from its centre, and the bottom cap winds its triangles in the opposite
    // order to the top cap.
    tri(bottom, (j + 1) % s, j);
    tri(top, r * s + j, r * s + (j + 1) % s);
  }
  return msg;
}

Settings OneFrame(int profiles, double turn) {
  return {{"frames/frameCount", 1},
          {"frames/Frame0/profileCount", profiles},
          {"frames/Frame0/rZEnd", turn},
          {"frames/Frame0/sensorIndex", 1}};
}

SurfaceImage ReadSurface(zObject msg) {
  SurfaceImage s;
  // A null message or a message that is not a surface gives an empty image with zero size.
  if (msg == nullptr || !TvSurfaceMsg_Is(msg)) return s;
  s.columns = static_cast<int>(TvSurfaceMsg_Width(msg));
  s.rows = static_cast<int>(TvSurfaceMsg_Length(msg));
  const zPoint3d64f offset = TvSurfaceMsg_Offset(msg), scale = TvSurfaceMsg_Scale(msg);
  s.x0 = offset.x;
  s.y0 = offset.y;
  s.pitchX = scale.x;
  s.pitchY = scale.y;
  const size_t n = static_cast<size_t>(s.columns) * static_cast<size_t>(s.rows);
  const auto* heights = static_cast<const z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(msg, 0)));
  for (size_t i = 0; i < n; ++i)
    s.z.push_back(heights[i] == z16S_NULL ? std::numeric_limits<double>::quiet_NaN() : offset.z + heights[i] * scale.z);
  return s;
}

} // namespace RadialTesting

#include "ScanGeometry.h"
#include <algorithm>
#include <cmath>
#include <limits>

namespace ZykTopo::Scan {

Vec3 Rigid::Apply(const Vec3& p) const {
  return {m[0] * p.x + m[1] * p.y + m[2] * p.z + m[3], m[4] * p.x + m[5] * p.y + m[6] * p.z + m[7],
          m[8] * p.x + m[9] * p.y + m[10] * p.z + m[11]};
}

Vec3 Rigid::Inverse(const Vec3& p) const {
  const double x = p.x - m[3], y = p.y - m[7], z = p.z - m[11];
  return {m[0] * x + m[4] * y + m[8] * z, m[1] * x + m[5] * y + m[9] * z, m[2] * x + m[6] * y + m[10] * z};
}

Rigid Rigid::From(const ZykTransform3d& t) {
  Rigid r;
  std::copy(std::begin(t.m), std::end(t.m), r.m);
  return r;
}

Rigid Rigid::Translation(double x, double y, double z) {
  Rigid r;
  r.m[3] = x;
  r.m[7] = y;
  r.m[11] = z;
  return r;
}

Rigid operator*(const Rigid& a, const Rigid& b) {
  Rigid out;
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 4; ++j) {
      double v = a.m[i * 4 + 0] * b.m[0 * 4 + j] + a.m[i * 4 + 1] * b.m[1 * 4 + j] + a.m[i * 4 + 2] * b.m[2 * 4 + j];
      if (j == 3) v += a.m[i * 4 + 3];
      out.m[i * 4 + j] = v;
    }
  }
  return out;
}

void TriangleMesh::Append(const TriangleMesh& other) {
  const auto base = static_cast<uint32_t>(vertices.size());
  vertices.insert(vertices.end(), other.vertices.begin(), other.vertices.end());
  for (uint32_t i : other.indices) indices.push_back(base + i);
}

void TriangleMesh::Scale(double factor) {
  for (Vec3& v : vertices) v = {v.x * factor, v.y * factor, v.z * factor};
}

void TriangleMesh::Transform(const Rigid& rigid) {
  for (Vec3& v : vertices) v = rigid.Apply(v);
}

void Scene::Add(const TriangleMesh& part, const Texture& texture) {
  parts.push_back(ScenePart{mesh.TriangleCount(), part.TriangleCount(), texture});
  mesh.Append(part);
}

void Scene::Transform(const Rigid& rigid) {
  mesh.Transform(rigid);
  for (ScenePart& part : parts) part.texture.textureToWorld = rigid * part.texture.textureToWorld;
}

bool Scene::Textured() const {
  return std::any_of(parts.begin(), parts.end(), [](const ScenePart& p) { return p.texture.checker; });
}

uint8_t Intensity(const Texture& texture, const Vec3& world) {
  if (!texture.checker) return kPlainIntensity;
  const Vec3 local = texture.textureToWorld.Inverse(world);
  const auto field = static_cast<long long>(std::floor(local.x / texture.spacing)) +
                     static_cast<long long>(std::floor(local.y / texture.spacing));
  return (field & 1) == 0 ? kCheckerBright : kCheckerDark;
}

ScanGrid ScanGrid::Centred(int columns, int rows, double pitchX, double pitchY) {
  return ScanGrid{columns, rows, -0.5 * (columns - 1) * pitchX, -0.5 * (rows - 1) * pitchY, pitchX, pitchY};
}

bool HeightField::Hit(size_t index) const { return heights[index] != -std::numeric_limits<double>::infinity(); }

namespace {

// Grid index range [first, last] of the points whose coordinate lies in [low, high].
bool IndexRange(double low, double high, double origin, double pitch, int count, int& first, int& last) {
  const double a = std::ceil((low - origin) / pitch - 1e-9);
  const double b = std::floor((high - origin) / pitch + 1e-9);
  if (!(a <= b) || b < 0 || a > count - 1) return false;
  first = static_cast<int>(std::max(a, 0.0));
  last = static_cast<int>(std::min(b, static_cast<double>(count - 1)));
  return true;
}

} // namespace

// Each triangle that faces up or down is laid on the grid: every grid point inside its outline (its
// edges included, so neighbours leave no crack) takes the triangle's height there when it is higher.
HeightField ScanFromAbove(const Scene& scene, const ScanGrid& grid, bool withParts) {
  HeightField field;
  field.grid = grid;
  const size_t count = static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows);
  field.heights.assign(count, -std::numeric_limits<double>::infinity());
  if (withParts) field.parts.assign(count, -1);
  const std::vector<Vec3>& v = scene.mesh.vertices;
  const std::vector<uint32_t>& idx = scene.mesh.indices;
  for (size_t p = 0; p < scene.parts.size(); ++p) {
    const ScenePart& part = scene.parts[p];
    for (size_t t = part.firstTriangle; t < part.firstTriangle + part.triangleCount; ++t) {
      const Vec3& a = v[idx[3 * t]];
      const Vec3& b = v[idx[3 * t + 1]];
      const Vec3& c = v[idx[3 * t + 2]];
      const double area = (b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y);
      const double extent = std::max({std::abs(b.x - a.x), std::abs(c.x - a.x), std::abs(b.y - a.y), std::abs(c.y - a.y)});
      if (std::abs(area) <= 1e-12 * extent * extent) continue; // seen edge-on: no area from above
      int c0, c1, r0, r1;
      if (!IndexRange(std::min({a.x, b.x, c.x}), std::max({a.x, b.x, c.x}), grid.x0, grid.pitchX, grid.columns, c0, c1) ||
          !IndexRange(std::min({a.y, b.y, c.y}), std::max({a.y, b.y, c.y}), grid.y0, grid.pitchY, grid.rows, r0, r1))
        continue;
      const double inv = 1.0 / area;
      const double tolerance = -1e-9;
      for (int r = r0; r <= r1; ++r) {
        const double y = grid.y0 + r * grid.pitchY;
        double* row = field.heights.data() + static_cast<size_t>(r) * static_cast<size_t>(grid.columns);
        for (int col = c0; col <= c1; ++col) {
          const double x = grid.x0 + col * grid.pitchX;
          // Barycentric weights of (x, y): each the signed area against the opposite edge.
          const double wa = ((b.x - x) * (c.y - y) - (c.x - x) * (b.y - y)) * inv;
          const double wb = ((c.x - x) * (a.y - y) - (a.x - x) * (c.y - y)) * inv;
          const double wc = 1.0 - wa - wb;
          if (wa < tolerance || wb < tolerance || wc < tolerance) continue;
          const double z = wa * a.z + wb * b.z + wc * c.z;
          if (z > row[col]) {
            row[col] = z;
            if (withParts) field.parts[static_cast<size_t>(r) * static_cast<size_t>(grid.columns) + static_cast<size_t>(col)] = static_cast<int32_t>(p);
          }
        }
      }
    }
  }
  return field;
}

} // namespace ZykTopo::Scan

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

void Scene::Add(const TriangleMesh& part, const Texture& texture, bool solid) {
  parts.push_back(ScenePart{mesh.TriangleCount(), part.TriangleCount(), texture, solid});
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

namespace {

double Min3(double a, double b, double c) { return std::min(a, std::min(b, c)); }
double Max3(double a, double b, double c) { return std::max(a, std::max(b, c)); }

// Grid indices [first, last] within [low, high] (grid units, a hair wider) and [0, count - 1]; false
// when there is none. Indices are whole numbers from 0, so a cast floors once the value is not negative.
bool GridSpan(double low, double high, int count, int& first, int& last) {
  low -= 1e-9;
  high += 1e-9;
  if (!(high >= 0) || !(low <= count - 1)) return false;
  if (low < 0) low = 0;
  if (high > count - 1) high = count - 1;
  first = static_cast<int>(low);
  if (first < low) ++first;
  last = static_cast<int>(high);
  return first <= last;
}

} // namespace

// Each triangle that faces up or down is laid on the grid row by row: on each row the grid points inside
// its outline (edges included, so neighbours leave no crack) form one run of columns, found from its
// three edges, and take the triangle's plane height there when it is higher.
void ScanFromAbove(const Scene& scene, const ScanGrid& grid, bool withParts, HeightField& field) {
  field.grid = grid;
  const size_t columns = static_cast<size_t>(grid.columns);
  const size_t count = columns * static_cast<size_t>(grid.rows);
  field.heights.assign(count, -std::numeric_limits<double>::infinity());
  if (withParts) field.parts.assign(count, -1);
  else field.parts.clear();
  const std::vector<uint32_t>& idx = scene.mesh.indices;
  // Vertices in grid units (columns, rows) once, not once per triangle corner.
  const double perColumn = 1.0 / grid.pitchX, perRow = 1.0 / grid.pitchY;
  std::vector<GridPoint>& g = field.gridVertices;
  g.resize(scene.mesh.vertices.size());
  for (size_t i = 0; i < g.size(); ++i) {
    const Vec3& p = scene.mesh.vertices[i];
    g[i] = GridPoint{(p.x - grid.x0) * perColumn, (p.y - grid.y0) * perRow, p.z};
  }
  for (size_t p = 0; p < scene.parts.size(); ++p) {
    const ScenePart& part = scene.parts[p];
    for (size_t t = part.firstTriangle; t < part.firstTriangle + part.triangleCount; ++t) {
      const GridPoint& A = g[idx[3 * t]];
      const GridPoint& B = g[idx[3 * t + 1]];
      const GridPoint& C = g[idx[3 * t + 2]];
      const double ax = A.x, ay = A.y, bx = B.x, by = B.y, cx = C.x, cy = C.y;
      const double area = (bx - ax) * (cy - ay) - (cx - ax) * (by - ay);
      // The underside of a closed solid is always below its top.
      if (part.solid && area < 0) continue;
      // Most triangles of a fine mesh on a coarse grid hold no grid point: that test before the rest.
      int r0, r1;
      if (!GridSpan(Min3(ay, by, cy), Max3(ay, by, cy), grid.rows, r0, r1)) continue;
      int cFirst, cLast;
      if (!GridSpan(Min3(ax, bx, cx), Max3(ax, bx, cx), grid.columns, cFirst, cLast)) continue;
      const double extent = std::max({std::abs(bx - ax), std::abs(cx - ax), std::abs(by - ay), std::abs(cy - ay)});
      if (std::abs(area) <= 1e-12 * extent * extent) continue; // seen edge-on: no area from above
      // Edge functions w(x, y) = ex * x + ey * y + e0, each the weight of the opposite corner; the plane
      // z(x, y) = zx * x + zy * y + z0.
      const double inv = 1.0 / area;
      const double e[3][3] = {{(by - cy) * inv, (cx - bx) * inv, (bx * cy - cx * by) * inv},
                              {(cy - ay) * inv, (ax - cx) * inv, (cx * ay - ax * cy) * inv},
                              {(ay - by) * inv, (bx - ax) * inv, (ax * by - bx * ay) * inv}};
      const double zx = e[0][0] * A.z + e[1][0] * B.z + e[2][0] * C.z;
      const double zy = e[0][1] * A.z + e[1][1] * B.z + e[2][1] * C.z;
      const double z0 = e[0][2] * A.z + e[1][2] * B.z + e[2][2] * C.z;
      constexpr double tolerance = -1e-9;
      for (int r = r0; r <= r1; ++r) {
        double lo = cFirst, hi = cLast;
        bool empty = false;
        for (const auto& edge : e) {
          const double rest = edge[1] * r + edge[2] - tolerance; // edge[0] * x + rest >= 0
          if (edge[0] > 0) lo = std::max(lo, -rest / edge[0]);
          else if (edge[0] < 0) hi = std::min(hi, -rest / edge[0]);
          else if (rest < 0) empty = true;
        }
        if (empty || lo > hi) continue;
        const int c0 = static_cast<int>(std::ceil(lo)), c1 = static_cast<int>(std::floor(hi));
        double* row = field.heights.data() + static_cast<size_t>(r) * columns;
        const double zRow = zy * r + z0;
        for (int col = c0; col <= c1; ++col) {
          const double z = zRow + zx * col;
          if (z > row[col]) {
            row[col] = z;
            if (withParts) field.parts[static_cast<size_t>(r) * columns + static_cast<size_t>(col)] = static_cast<int32_t>(p);
          }
        }
      }
    }
  }
}

HeightField ScanFromAbove(const Scene& scene, const ScanGrid& grid, bool withParts) {
  HeightField field;
  ScanFromAbove(scene, grid, withParts, field);
  return field;
}

} // namespace ZykTopo::Scan

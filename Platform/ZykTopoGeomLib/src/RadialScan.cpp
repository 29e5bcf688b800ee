/*
 * Builds the triangle hierarchy for the radial scan and lays each triangle's crossing with a
 * profile's half-plane onto the profile's points. The constructor boxes each triangle, then splits
 * ranges of order_ at the median centre along the widest centre spread. It uses an explicit task
 * stack and fills nodes_ so that a parent's two children sit side by side. ScanProfile asks the
 * tree's Crossing for candidate triangles and cuts each one with the plane that holds the axis and
 * the radial direction. For each point it keeps the largest non-negative distance from the axis.
 */
#include "RadialScan.h"
#include <algorithm>
#include <limits>
#include <numeric>

namespace ZykTopo::Radial {
namespace {

// A range of this many triangles or fewer becomes a leaf and is not split further.
constexpr uint32_t kLeafSize = 4;

Scan::Vec3 Sub(const Scan::Vec3& p, const Scan::Vec3& q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
double Dot(const Scan::Vec3& p, const Scan::Vec3& q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
Scan::Vec3 Cross(const Scan::Vec3& p, const Scan::Vec3& q) {
  return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x};
}

// Axis 0, 1 and 2 select x, y and z. The value is narrowed to float because the boxes are stored
// in float.
float Coord(const Scan::Vec3& v, int axis) {
  return static_cast<float>(axis == 0 ? v.x : axis == 1 ? v.y : v.z);
}

} // namespace

// Median splits on the longest side of the centroids' box: the tree is balanced whatever the mesh, so
// its depth stays near log2(triangles / leaf size).
TriangleTree::TriangleTree(const Scan::TriangleMesh& mesh) : mesh_(mesh) {
  const size_t count = mesh_.TriangleCount();
  // An empty mesh leaves nodes_ empty, and Crossing then returns at once.
  if (count == 0) return;
  std::vector<Box> boxes(count);
  std::vector<float> centres(3 * count);
  for (size_t t = 0; t < count; ++t) {
    Box& b = boxes[t];
    for (int k = 0; k < 3; ++k) {
      b.lo[k] = std::numeric_limits<float>::max();
      b.hi[k] = -std::numeric_limits<float>::max();
    }
    for (int c = 0; c < 3; ++c) {
      const Scan::Vec3& v = mesh_.vertices[mesh_.indices[3 * t + static_cast<size_t>(c)]];
      for (int k = 0; k < 3; ++k) {
        // Rounded outwards: a box never misses its triangle by float rounding.
        const float f = Coord(v, k);
        b.lo[k] = std::min(b.lo[k], std::nextafter(f, -std::numeric_limits<float>::infinity()));
        b.hi[k] = std::max(b.hi[k], std::nextafter(f, std::numeric_limits<float>::infinity()));
      }
    }
    // The centres serve only to choose the split axis and the median; they are never part of a
    // node.
    for (int k = 0; k < 3; ++k) centres[3 * t + static_cast<size_t>(k)] = 0.5f * (b.lo[k] + b.hi[k]);
  }
  order_.resize(count);
  std::iota(order_.begin(), order_.end(), 0u);
  nodes_.reserve(2 * (count / kLeafSize + 1));
  nodes_.push_back(Node{});
  struct Task {
    uint32_t node, first, count;
  };
  // The root task covers every triangle in order_.
  std::vector<Task> tasks{{0, 0, static_cast<uint32_t>(count)}};
  while (!tasks.empty()) {
    const Task task = tasks.back();
    tasks.pop_back();
    Box box{{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(), std::numeric_limits<float>::max()},
            {-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(), -std::numeric_limits<float>::max()}};
    // The centres' bounds are tracked apart from the box, so the split axis follows the spread of
    // the centres rather than the triangles' extent.
    float clo[3] = {box.lo[0], box.lo[1], box.lo[2]}, chi[3] = {box.hi[0], box.hi[1], box.hi[2]};
    for (uint32_t k = task.first; k < task.first + task.count; ++k) {
      const uint32_t t = order_[k];
      for (int i = 0; i < 3; ++i) {
        box.lo[i] = std::min(box.lo[i], boxes[t].lo[i]);
        box.hi[i] = std::max(box.hi[i], boxes[t].hi[i]);
        clo[i] = std::min(clo[i], centres[3 * t + static_cast<size_t>(i)]);
        chi[i] = std::max(chi[i], centres[3 * t + static_cast<size_t>(i)]);
      }
    }
    nodes_[task.node].box = box;
    if (task.count <= kLeafSize) {
      nodes_[task.node].first = task.first;
      nodes_[task.node].count = task.count;
      continue;
    }
    int axis = 0;
    for (int i = 1; i < 3; ++i)
      if (chi[i] - clo[i] > chi[axis] - clo[axis]) axis = i;
    const uint32_t half = task.count / 2;
    auto begin = order_.begin() + task.first;
    // Only a partition is needed, not a sort. Example: 9 triangles give half 4, so the left child
    // takes the 4 with the smallest centres and the right child takes 5.
    std::nth_element(begin, begin + half, begin + task.count, [&](uint32_t p, uint32_t q) {
      return centres[3 * p + static_cast<size_t>(axis)] < centres[3 * q + static_cast<size_t>(axis)];
    });
    const auto left = static_cast<uint32_t>(nodes_.size());
    nodes_.push_back(Node{});
    nodes_.push_back(Node{});
    // An inner node keeps count 0 and points at its left child; the right child is always at left
    // + 1.
    nodes_[task.node].first = left;
    nodes_[task.node].count = 0;
    tasks.push_back({left, task.first, half});
    tasks.push_back({left + 1, task.first + half, task.count - half});
  }
}

void ScanProfile(const TriangleTree& tree, const Profile& p, double* radius) {
  // An empty column range returns at once and leaves radius untouched.
  if (p.columnLo > p.columnHi) return;
  // The normal is perpendicular to both axis and radial, so the cutting plane contains the axis
  // line and the sensor direction.
  const Scan::Vec3 normal = Cross(p.axis, p.radial);
  // The axis positions of the first and last scanned columns, which let Crossing skip boxes beside
  // them.
  const double lo = p.first + p.columnLo * p.pitch, hi = p.first + p.columnHi * p.pitch;
  const Scan::TriangleMesh& mesh = tree.Mesh();
  const double perPitch = 1.0 / p.pitch;
  tree.Crossing(p.origin, normal, p.axis, p.radial, lo, hi, [&](uint32_t t) {
    const Scan::Vec3* v[3] = {&mesh.vertices[mesh.indices[3 * t]], &mesh.vertices[mesh.indices[3 * t + 1]],
                              &mesh.vertices[mesh.indices[3 * t + 2]]};
    double side[3];
    for (int k = 0; k < 3; ++k) side[k] = Dot(normal, Sub(*v[k], p.origin));
    // The crossing: on each edge whose ends lie on either side (a corner on the plane counts as in
    // front), the point where it meets the plane. A triangle gives none or two.
    Scan::Vec3 ends[2];
    int found = 0;
    for (int k = 0; k < 3 && found < 2; ++k) {
      const int m = (k + 1) % 3;
      if ((side[k] >= 0) == (side[m] >= 0)) continue;
      // The two sides have opposite signs, so the denominator is never zero and f lies in (0, 1].
      // Example: side 2 and side -6 give f = 0.25, a point a quarter of the way from v[k] to v[m].
      const double f = side[k] / (side[k] - side[m]);
      ends[found++] = {v[k]->x + f * (v[m]->x - v[k]->x), v[k]->y + f * (v[m]->y - v[k]->y), v[k]->z + f * (v[m]->z - v[k]->z)};
    }
    // A triangle that only touches the plane, or misses it, gives no segment.
    if (found < 2) return;
    double s0 = Dot(p.axis, Sub(ends[0], p.origin)), s1 = Dot(p.axis, Sub(ends[1], p.origin));
    double r0 = Dot(p.radial, Sub(ends[0], p.origin)), r1 = Dot(p.radial, Sub(ends[1], p.origin));
    if (s0 > s1) {
      std::swap(s0, s1);
      std::swap(r0, r1);
    }
    // Points j with s0 <= first + j * pitch <= s1, within the scanned columns.
    const double j0 = std::ceil((s0 - p.first) * perPitch - 1e-9), j1 = std::floor((s1 - p.first) * perPitch + 1e-9);
    // The negated comparisons also reject a NaN bound.
    if (!(j0 <= p.columnHi) || !(j1 >= p.columnLo)) return;
    const int c0 = static_cast<int>(std::max<double>(j0, p.columnLo)), c1 = static_cast<int>(std::min<double>(j1, p.columnHi));
    const double length = s1 - s0;
    for (int j = c0; j <= c1; ++j) {
      // For a segment that is perpendicular to the axis (length 0), the end farther from the axis
      // is taken.
      const double f = length > 0 ? std::clamp((p.first + j * p.pitch - s0) / length, 0.0, 1.0) : (r1 > r0 ? 1.0 : 0.0);
      const double r = r0 + f * (r1 - r0);
      // Behind the axis, or hidden behind what was seen.
      if (r >= 0 && r > radius[j]) radius[j] = r;
    }
  });
}

} // namespace ZykTopo::Radial

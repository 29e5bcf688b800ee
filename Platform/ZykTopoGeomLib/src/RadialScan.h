// The radial scan of tree 7017: a mesh turns about the R axis and a line sensor looks at it from the
// side, towards the axis. Each profile is one turn position; its points lie along the axis, and each
// point's height is the distance from the axis of the outermost surface the sensor sees there.
//
// The scan works profile by profile on the half-plane that holds the axis and the sensor: a bounding
// volume hierarchy over the triangles hands out those that cross the plane, each crossing is a segment
// in (along the axis, from the axis) coordinates, and each segment is laid on the profile's points. A
// profile costs the triangles its plane cuts (and the tree's nodes around them), not the whole mesh.
#pragma once
#include <cmath>
#include <cstdint>
#include <vector>
#include <string>
#include <utility>
#include <zApi/zObject.h>
#include "Model.h"
#include "ScanGeometry.h"

namespace ZykTopo::Radial {

// Bounding volume hierarchy over the triangles of a mesh.
class TriangleTree {
public:
  explicit TriangleTree(const Scan::TriangleMesh& mesh);
  const Scan::TriangleMesh& Mesh() const { return mesh_; }

  struct Box {
    float lo[3], hi[3];
  };
  struct Node {
    Box box;
    uint32_t first, count; // a leaf's triangles in order_, or (count 0) the first child; the second follows it
  };

  // Calls `visit(t)` for each triangle whose box meets the slab |n.(p - o)| <= 0 with
  // lo <= a.(p - o) <= hi and d.(p - o) >= 0 (the half-plane of a profile, along [lo, hi]).
  template <class F>
  void Crossing(const Scan::Vec3& o, const Scan::Vec3& n, const Scan::Vec3& a, const Scan::Vec3& d, double lo,
                double hi, F&& visit) const;

private:
  Scan::TriangleMesh mesh_;
  std::vector<Node> nodes_;
  std::vector<uint32_t> order_;
};

// One profile: the axis through `origin` along unit `axis`, the sensor on the side of unit `radial`
// (perpendicular to the axis). Points j = 0 .. count-1 lie at `first + j * pitch` along the axis; those
// in [columnLo, columnHi] are scanned. `radius[j]` keeps the largest distance seen (-infinity: none); the
// point seen is origin + axis * (first + j * pitch) + radial * radius[j].
struct Profile {
  Scan::Vec3 origin, axis, radial;
  double first = 0, pitch = 1;
  int columnLo = 0, columnHi = -1;
};
void ScanProfile(const TriangleTree& tree, const Profile& profile, double* radius);

// Runs tree 7017 on the mesh message `mesh`: the results of the selected outputs, in switch order, by
// output id, into `results` (nothing while start processing is off). A message that is no mesh or
// refers to vertices it lacks, and a scan larger than the engine takes, are refused with an engine
// message.
zStatus RunRadialScan(ZykElement& element, zObject mesh, std::vector<std::pair<std::string, ObjectHandle>>& results);

template <class F>
void TriangleTree::Crossing(const Scan::Vec3& o, const Scan::Vec3& n, const Scan::Vec3& a, const Scan::Vec3& d,
                            double lo, double hi, F&& visit) const {
  if (nodes_.empty()) return;
  // Extent of a box along a direction: centre and half width.
  auto span = [&](const Box& b, const Scan::Vec3& v, double& centre, double& half) {
    const double c[3] = {0.5 * (b.lo[0] + b.hi[0]) - o.x, 0.5 * (b.lo[1] + b.hi[1]) - o.y, 0.5 * (b.lo[2] + b.hi[2]) - o.z};
    const double e[3] = {0.5 * (b.hi[0] - b.lo[0]), 0.5 * (b.hi[1] - b.lo[1]), 0.5 * (b.hi[2] - b.lo[2])};
    centre = v.x * c[0] + v.y * c[1] + v.z * c[2];
    half = std::abs(v.x) * e[0] + std::abs(v.y) * e[1] + std::abs(v.z) * e[2];
  };
  // The tree is balanced (median splits), so its depth stays below 32 for any 32-bit triangle count and
  // the stack never fills.
  uint32_t stack[64];
  int top = 0;
  stack[top++] = 0;
  while (top > 0) {
    const Node& node = nodes_[stack[--top]];
    // Each test keeps a box that a rounding error might have put just beyond the plane or the span: a
    // plane through a box's face (a profile through a row of vertices) must not lose the box.
    double c, h;
    span(node.box, n, c, h);
    if (std::abs(c) > h * (1 + 1e-9) + 1e-9) continue; // wholly on one side of the plane
    span(node.box, d, c, h);
    if (c + h * (1 + 1e-9) + 1e-9 < 0) continue; // behind the axis
    span(node.box, a, c, h);
    const double slack = h * 1e-9 + 1e-9;
    if (c + h + slack < lo || c - h - slack > hi) continue; // beside the scanned points
    if (node.count > 0) {
      for (uint32_t k = node.first; k < node.first + node.count; ++k) visit(order_[k]);
    } else if (top + 2 <= 64) {
      stack[top++] = node.first;
      stack[top++] = node.first + 1;
    }
  }
}

} // namespace ZykTopo::Radial

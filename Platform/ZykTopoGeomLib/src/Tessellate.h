// Closed triangle meshes of simple solids and of the calibration bodies, in the body's own frame: the
// footprint centred on the origin, the base at z = 0, Z up.
#pragma once
#include <optional>
#include <string>
#include "Model.h"
#include "ScanGeometry.h"

namespace ZykTopo::Scan {

// Segments around a round body; fine enough that areas and volumes are off by well under 0.1 %.
inline constexpr int kRoundSegments = 128;
inline constexpr int kSphereRings = 80;

TriangleMesh Box(double width, double length, double height);
// A frustum of a regular `sides`-gon: corner radii at the base and the top, the first corner on +X, or
// half a side's turn further with `halfStep`. A radius of 0 closes the frustum to a point.
TriangleMesh Frustum(int sides, double bottomRadius, double topRadius, double height, bool halfStep = false);
// A sphere of `radius` resting on z = 0 (its centre at z = radius).
TriangleMesh Sphere(double radius, int segments = kRoundSegments, int rings = kSphereRings);
// A flat rectangle at height z, facing up.
TriangleMesh Rectangle(double width, double length, double z);

// Thickness of the checkerboard plate, which its slot does not hold.
inline constexpr double kCheckerPlateThickness = 1.0;

struct BodyModel {
  TriangleMesh mesh;
  Texture texture;    // in the body's frame
  bool solid = false; // closed and consistently turned (the tessellated bodies, not a loaded mesh)
};

// The model of the body of `body.type`: 1 square bar, 2 cylinder, 3 sphere (with its plane when chosen),
// 4 cone, 5 pyramid, 7 six-sided pyramid, 14 checkerboard plate. None for any other type; `why` then
// tells the reason. A size that is negative or not a number is refused the same way.
std::optional<BodyModel> TessellateBody(const BodyData& body, std::string& why);

// The mesh loaded through the external files, as doubles.
TriangleMesh FromLoadedMesh(const Mesh& mesh);

} // namespace ZykTopo::Scan

#include "Tessellate.h"
#include <cmath>
#include <sstream>
#include "UnitCircle.h"

namespace ZykTopo::Scan {
namespace {

uint32_t AddVertex(TriangleMesh& m, double x, double y, double z) {
  m.vertices.push_back({x, y, z});
  return static_cast<uint32_t>(m.vertices.size() - 1);
}

void AddTriangle(TriangleMesh& m, uint32_t a, uint32_t b, uint32_t c) { m.indices.insert(m.indices.end(), {a, b, c}); }

void AddQuad(TriangleMesh& m, uint32_t a, uint32_t b, uint32_t c, uint32_t d) {
  AddTriangle(m, a, b, c);
  AddTriangle(m, a, c, d);
}

ZykVector3d Slot(const BodyData& body, int slot) {
  auto it = body.slots.find(slot);
  return it == body.slots.end() ? ZykVector3d{0, 0, 0} : it->second;
}

bool Size(double v) { return std::isfinite(v) && v >= 0; }
// A width or diameter without which the body shows nothing from above.
bool Extent(double v) { return std::isfinite(v) && v > 0; }

} // namespace

TriangleMesh Box(double width, double length, double height) {
  TriangleMesh m;
  const double x = width / 2, y = length / 2;
  uint32_t v[8];
  for (int k = 0; k < 8; ++k) v[k] = AddVertex(m, (k & 1) ? x : -x, (k & 2) ? y : -y, (k & 4) ? height : 0.0);
  AddQuad(m, v[0], v[2], v[3], v[1]); // bottom, facing down
  AddQuad(m, v[4], v[5], v[7], v[6]); // top
  AddQuad(m, v[0], v[1], v[5], v[4]); // -Y
  AddQuad(m, v[2], v[6], v[7], v[3]); // +Y
  AddQuad(m, v[0], v[4], v[6], v[2]); // -X
  AddQuad(m, v[1], v[3], v[7], v[5]); // +X
  return m;
}

TriangleMesh Frustum(int sides, double bottomRadius, double topRadius, double height, bool halfStep) {
  TriangleMesh m;
  const uint32_t bottomCentre = AddVertex(m, 0, 0, 0);
  const uint32_t topCentre = AddVertex(m, 0, 0, height);
  const uint32_t first = static_cast<uint32_t>(m.vertices.size());
  for (int i = 0; i < sides; ++i) {
    // In half steps, so that a half-step phase is exact too.
    const CosSin a = TurnPoint(2LL * i + (halfStep ? 1 : 0), 2LL * sides);
    AddVertex(m, bottomRadius * a.cos, bottomRadius * a.sin, 0);
    AddVertex(m, topRadius * a.cos, topRadius * a.sin, height);
  }
  for (int i = 0; i < sides; ++i) {
    const uint32_t b0 = first + 2 * static_cast<uint32_t>(i), t0 = b0 + 1;
    const uint32_t b1 = first + 2 * static_cast<uint32_t>((i + 1) % sides), t1 = b1 + 1;
    AddTriangle(m, bottomCentre, b1, b0);
    AddTriangle(m, topCentre, t0, t1);
    AddQuad(m, b0, b1, t1, t0);
  }
  return m;
}

TriangleMesh Sphere(double radius, int segments, int rings) {
  TriangleMesh m;
  const uint32_t south = AddVertex(m, 0, 0, 0);
  for (int r = 1; r < rings; ++r) {
    const CosSin polar = TurnPoint(r, 2LL * rings); // from the south pole
    for (int s = 0; s < segments; ++s) {
      const CosSin a = TurnPoint(s, segments);
      AddVertex(m, radius * polar.sin * a.cos, radius * polar.sin * a.sin, radius - radius * polar.cos);
    }
  }
  const uint32_t north = AddVertex(m, 0, 0, 2 * radius);
  const auto at = [&](int ring, int s) { return 1 + static_cast<uint32_t>((ring - 1) * segments + (s % segments)); };
  for (int s = 0; s < segments; ++s) {
    AddTriangle(m, south, at(1, s + 1), at(1, s));
    for (int r = 1; r + 1 < rings; ++r) AddQuad(m, at(r, s), at(r, s + 1), at(r + 1, s + 1), at(r + 1, s));
    AddTriangle(m, north, at(rings - 1, s), at(rings - 1, s + 1));
  }
  return m;
}

TriangleMesh Rectangle(double width, double length, double z) {
  TriangleMesh m;
  const double x = width / 2, y = length / 2;
  const uint32_t a = AddVertex(m, -x, -y, z), b = AddVertex(m, x, -y, z), c = AddVertex(m, x, y, z),
                 d = AddVertex(m, -x, y, z);
  AddQuad(m, a, b, c, d);
  return m;
}

std::optional<BodyModel> TessellateBody(const BodyData& body, std::string& why) {
  BodyModel model;
  model.solid = true;
  // Each size the body needs, named in `why` when it cannot be modelled: an extent (a width or
  // diameter) must be above 0, any other size at least 0.
  const auto fits = [&why](const char* what, double v, bool extent) {
    if (extent ? Extent(v) : Size(v)) return true;
    std::ostringstream text;
    text << "the " << what;
    if (std::isfinite(v)) text << " is " << v << " mm, " << (extent ? "not above 0" : "below 0");
    else text << " is not a finite number";
    why = text.str();
    return false;
  };
  switch (body.type) {
  case 1: { // square bar: width, length, height
    const ZykVector3d s = Slot(body, 1);
    if (!fits("square bar's width", s.X, true) || !fits("square bar's length", s.Y, true) ||
        !fits("square bar's height", s.Z, false))
      return std::nullopt;
    model.mesh = Box(s.X, s.Y, s.Z);
    return model;
  }
  case 2: { // cylinder: X the diameter, Z the height; standing on its base
    const ZykVector3d s = Slot(body, 2);
    if (!fits("cylinder's diameter", s.X, true) || !fits("cylinder's height", s.Z, false)) return std::nullopt;
    model.mesh = Frustum(kRoundSegments, s.X / 2, s.X / 2, s.Z);
    return model;
  }
  case 3: { // sphere: Z the diameter; with its plane, a width x length plane it rests on
    const ZykVector3d s = Slot(body, 3);
    if (!fits("sphere's diameter", s.Z, true) || !fits("sphere's plane width", s.X, false) ||
        !fits("sphere's plane length", s.Y, false))
      return std::nullopt;
    model.mesh = Sphere(s.Z / 2);
    auto plane = body.bools.find(78);
    if (plane != body.bools.end() && plane->second != 0 && s.X > 0 && s.Y > 0) model.mesh.Append(Rectangle(s.X, s.Y, 0));
    return model;
  }
  case 4: { // cone: X the bottom diameter, Y the top diameter, Z the height
    const ZykVector3d s = Slot(body, 4);
    if (!fits("cone's bottom diameter", s.X, true) || !fits("cone's top diameter", s.Y, false) ||
        !fits("cone's height", s.Z, false))
      return std::nullopt;
    model.mesh = Frustum(kRoundSegments, s.X / 2, s.Y / 2, s.Z);
    return model;
  }
  case 5: { // pyramid: the slot holds twice the bottom and top widths (sides along X and Y)
    const ZykVector3d s = Slot(body, 5);
    if (!fits("pyramid's bottom width", s.X, true) || !fits("pyramid's top width", s.Y, false) ||
        !fits("pyramid's height", s.Z, false))
      return std::nullopt;
    model.mesh = Frustum(4, s.X / 2 / std::sqrt(2.0), s.Y / 2 / std::sqrt(2.0), s.Z, true);
    return model;
  }
  case 7: { // six-sided pyramid: twice the widths corner to corner, a corner on +X
    const ZykVector3d s = Slot(body, 7);
    if (!fits("six-sided pyramid's bottom width", s.X, true) || !fits("six-sided pyramid's top width", s.Y, false) ||
        !fits("six-sided pyramid's height", s.Z, false))
      return std::nullopt;
    model.mesh = Frustum(6, s.X / 4, s.Y / 4, s.Z);
    return model;
  }
  case 14: { // checkerboard plate: width, length and the field spacing
    const ZykVector3d s = Slot(body, 14);
    if (!fits("checkerboard plate's width", s.X, true) || !fits("checkerboard plate's length", s.Y, true) ||
        !fits("checkerboard plate's field spacing", s.Z, true))
      return std::nullopt;
    model.mesh = Box(s.X, s.Y, kCheckerPlateThickness);
    model.texture.checker = true;
    model.texture.spacing = s.Z;
    // Fields start at the plate's corner.
    model.texture.textureToWorld = Rigid::Translation(-s.X / 2, -s.Y / 2, 0);
    return model;
  }
  default: break;
  }
  why = "the simulator cannot model calibration body type " + std::to_string(body.type);
  return std::nullopt;
}

TriangleMesh FromLoadedMesh(const Mesh& mesh) {
  TriangleMesh m;
  m.vertices.reserve(mesh.vertices.size() / 3);
  for (size_t i = 0; i + 2 < mesh.vertices.size(); i += 3)
    m.vertices.push_back({mesh.vertices[i], mesh.vertices[i + 1], mesh.vertices[i + 2]});
  m.indices = mesh.indices;
  return m;
}

} // namespace ZykTopo::Scan

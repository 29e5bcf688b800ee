// Triangle scenes and the scan from above that the simulator (and the other scanning trees) run on.
// Everything is in mm, in doubles; a scene's parts remember where their texture lies.
#pragma once
#include <cstdint>
#include <limits>
#include <string>
#include <vector>
#include <ZykTopoGeomLib/ZykTypes.h>

namespace ZykTopo::Scan {

struct Vec3 {
  double x = 0, y = 0, z = 0;
};

// Rows of [R | t]: world = R * local + t.
struct Rigid {
  double m[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
  Vec3 Apply(const Vec3& p) const;
  // The point in the frame this transform leads out of (R^T (p - t)).
  Vec3 Inverse(const Vec3& p) const;
  static Rigid From(const ZykTransform3d& t);
  static Rigid Translation(double x, double y, double z);
};
Rigid operator*(const Rigid& a, const Rigid& b); // b first, then a

struct TriangleMesh {
  std::vector<Vec3> vertices;
  std::vector<uint32_t> indices; // three per triangle
  size_t TriangleCount() const { return indices.size() / 3; }
  void Append(const TriangleMesh& other);
  void Scale(double factor);
  void Transform(const Rigid& rigid);
};

// How a part looks to the sensor's camera: plain grey, or a checkerboard of `spacing` laid in the part's
// own XY plane (`textureToWorld` leads from that plane into the scene).
struct Texture {
  bool checker = false;
  double spacing = 1.0;
  Rigid textureToWorld;
};

struct ScenePart {
  size_t firstTriangle = 0, triangleCount = 0;
  Texture texture;
  bool solid = false; // closed, its triangles turning counter-clockwise seen from outside
};

struct Scene {
  TriangleMesh mesh;
  std::vector<ScenePart> parts;
  // Appends `part` (in world coordinates) with its texture; a `solid` part's underside is not scanned.
  void Add(const TriangleMesh& part, const Texture& texture, bool solid = false);
  void Transform(const Rigid& rigid); // moves the textures along
  bool Textured() const;
};

// A scene kept between runs with what it was built from: `key` holds the values that shaped it.
struct SceneCache {
  bool valid = false;
  std::vector<double> key;
  Scene scene;
  std::string warning;
};

// Intensities of the two checker fields and of an untextured surface.
inline constexpr uint8_t kCheckerBright = 230, kCheckerDark = 30, kPlainIntensity = 128;
uint8_t Intensity(const Texture& texture, const Vec3& world);

// The grid the sensor scans: `columns` x `rows` points, point (row i, column j) at
// (x0 + j * pitchX, y0 + i * pitchY).
struct ScanGrid {
  int columns = 0, rows = 0;
  double x0 = 0, y0 = 0, pitchX = 1, pitchY = 1;
  // The grid of columns x rows points centred on the origin.
  static ScanGrid Centred(int columns, int rows, double pitchX, double pitchY);
};

// The highest surface above each grid point. `heights` holds -infinity where nothing was hit; `parts`
// (when asked for) the scene part seen there, or -1.
// A vertex in grid units (column, row) with its height.
struct GridPoint {
  double x, y, z;
};

struct HeightField {
  ScanGrid grid;
  std::vector<double> heights;
  std::vector<int32_t> parts;
  std::vector<GridPoint> gridVertices; // working storage of the scan
  bool Hit(size_t index) const { return heights[index] != -std::numeric_limits<double>::infinity(); }
};

// Scans into `field`, whose storage is reused (a run after run on the same grid allocates nothing).
void ScanFromAbove(const Scene& scene, const ScanGrid& grid, bool withParts, HeightField& field);
HeightField ScanFromAbove(const Scene& scene, const ScanGrid& grid, bool withParts);

} // namespace ZykTopo::Scan

/*
 * Builds a scene from the chosen calibration body or the loaded mesh, plus an optional
 * checkerboard bottom plane, then scans it from above into a height field and packs the selected
 * outputs as mesh, point cloud and height-map messages. RunSimulator drives the whole path. It
 * raises the element's run counter and takes the scene from a cache in the element that is rebuilt
 * only when the simulator settings or the stored body change. It then scans into the element's own
 * height field, with noise seeded from the run number. Intensities are computed once per run from
 * the texture of the part each pixel hit, and every raster output shares them.
 */
#include "Simulator.h"
#include <algorithm>
#include <cmath>
#include <limits>
#include <TlVision/TlVision.h>
#include <ZykTopoGeomLib/ZykGeomCommon.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>
#include "Noise.h"
#include "Tessellate.h"

namespace ZykTopo::Scan {
namespace {

// Fixed base seed; SimulatorScan mixes the run number into it, so each run gets different noise
// that is still repeatable for the same run count.
constexpr uint64_t kNoiseSeed = 0x5A594B53494D554Cull;

// The axis error: the motion axis tilted by `a` degrees towards direction `b` (turns about Z, Y, Z).
Rigid AxisTilt(double a, double b) {
  // Mode 0 is the standard angle convention, the same one SimulatorScene uses for the body
  // placement.
  const BodyCoordRecord coord{0, 0, 0, a, b, -b, 0, 0};
  return Rigid::From(ZykGeomCommon_Transform3dWithMode(coord, 0));
}

// Any status other than zOK from the message library is thrown as std::bad_alloc, so a failed
// message construction reaches callers as an allocation failure.
void Check(zStatus status) {
  if (status != zOK) throw std::bad_alloc();
}

// Height scale of the 16-bit map: the finest of 1, 2, 5 x 10^k um that holds every height.
double HeightScale(double largest) {
  // Starts at 1 um (0.001 mm) and multiplies by 2, 2.5 and 2 in turn: 0.001, 0.002, 0.005, 0.01,
  // and so on. For a largest height of 100 mm, 100/0.001 and 100/0.002 exceed 32000 but 100/0.005
  // = 20000 does not, so the scale is 0.005. After 60 steps it stops regardless.
  double scale = 0.001;
  for (int step = 0; largest / scale > 32000.0 && step < 60; ++step) scale *= (step % 3 == 1) ? 2.5 : 2.0;
  return scale;
}

ObjectHandle HeightMap(const HeightField& field, const std::vector<uint8_t>* intensity) {
  const ScanGrid& g = field.grid;
  double largest = 0;
  // Only hit pixels set the scale, so whatever a missed pixel holds cannot inflate it.
  for (size_t i = 0; i < field.heights.size(); ++i)
    if (field.Hit(i)) largest = std::max(largest, std::abs(field.heights[i]));
  const double zScale = HeightScale(largest);
  zObject raw = nullptr;
  Check(TvSurfaceMsg_Construct(&raw, z16s_Type(), static_cast<zSize>(g.columns), static_cast<zSize>(g.rows),
                               intensity != nullptr, nullptr));
  ObjectHandle msg(raw);
  auto* heights = static_cast<z16s*>(zArray2_Data(TvSurfaceMsg_PointsArray(raw, 0)));
  const double perStep = 1.0 / zScale;
  for (size_t i = 0; i < field.heights.size(); ++i) {
    const double steps = field.heights[i] * perStep; // within +-32000 for every height seen
    // Rounds to the nearest step with halves away from zero (2.5 steps gives 3, -2.5 gives -3);
    // missed pixels get the null value.
    heights[i] = field.Hit(i) ? static_cast<z16s>(steps >= 0 ? static_cast<int>(steps + 0.5) : -static_cast<int>(0.5 - steps))
                              : z16S_NULL;
  }
  if (intensity != nullptr)
    std::copy(intensity->begin(), intensity->end(), static_cast<z8u*>(zArray2_Data(TvSurfaceMsg_IntensityArray(raw, 0))));
  Check(TvSurfaceMsg_SetOffset(raw, zPoint3d64f{g.x0, g.y0, 0.0}));
  // X and Y scales are the grid pitches and Z is the chosen height step, so a stored value times
  // zScale gives the height in mm again.
  Check(TvSurfaceMsg_SetScale(raw, zPoint3d64f{g.pitchX, g.pitchY, zScale}));
  Check(TvSurfaceMsg_SetPixelFormat(raw, 1));
  return msg;
}

// Every grid point (nulls kept) when `organised`, else the points that saw something.
ObjectHandle PointCloud(const HeightField& field, const std::vector<uint8_t>* intensity, bool organised) {
  const ScanGrid& g = field.grid;
  const size_t hits = organised ? field.heights.size()
                                : static_cast<size_t>(std::count_if(field.heights.begin(), field.heights.end(),
                                                                    [](double z) { return std::isfinite(z); }));
  zObject raw = nullptr;
  // An unorganised cloud is a single row holding only the hits; an organised one keeps the grid's
  // columns by rows.
  Check(TvPointCloudMsg_Construct(&raw, organised ? static_cast<zSize>(g.columns) : hits,
                                  organised ? static_cast<zSize>(g.rows) : 1, intensity != nullptr, nullptr));
  ObjectHandle msg(raw);
  zPoint3d32f* points = TvPointCloudMsg_Points(raw);
  z8u* out = TvPointCloudMsg_Intensity(raw);
  size_t n = 0;
  for (int r = 0; r < g.rows; ++r) {
    for (int c = 0; c < g.columns; ++c) {
      const size_t i = static_cast<size_t>(r) * static_cast<size_t>(g.columns) + static_cast<size_t>(c);
      if (!field.Hit(i)) {
        if (organised) ++n; // stays a null point
        continue;
      }
      // Positions come from the grid origin plus index times pitch, narrowed to float like the
      // heights.
      points[n] = zPoint3d32f{static_cast<float>(g.x0 + c * g.pitchX), static_cast<float>(g.y0 + r * g.pitchY),
                              static_cast<float>(field.heights[i])};
      if (out != nullptr) out[n] = (*intensity)[i];
      ++n;
    }
  }
  return msg;
}

ObjectHandle MeshMessage(const TriangleMesh& mesh) {
  zObject raw = nullptr;
  Check(TvMeshMsg_Construct(&raw, mesh.vertices.size(), mesh.TriangleCount(), nullptr));
  ObjectHandle msg(raw);
  zPoint3d32f* vertices = TvMeshMsg_Vertices(raw);
  for (size_t i = 0; i < mesh.vertices.size(); ++i)
    vertices[i] = zPoint3d32f{static_cast<float>(mesh.vertices[i].x), static_cast<float>(mesh.vertices[i].y),
                              static_cast<float>(mesh.vertices[i].z)};
  // Indices are copied unchanged, so they must already refer to the vertex order written above.
  if (!mesh.indices.empty()) std::copy(mesh.indices.begin(), mesh.indices.end(), TvMeshMsg_Indices(raw));
  return msg;
}

// What a camera pixel sees of a texture: the mean over its footprint, so that a pixel a field edge crosses
// shades between the two colours instead of taking the colour at its centre (which would put every
// edge on the pixel grid, half a pixel off where it runs through pixel centres).
uint8_t PixelIntensity(const Texture& texture, const Vec3& centre, double pitchX, double pitchY) {
  // Plain textures take the colour at the centre. For a checker, the four pixel corners are
  // compared with the centre first, and only a pixel they show to be split is sampled finely.
  const uint8_t middle = Intensity(texture, centre);
  if (!texture.checker) return middle;
  bool uniform = true;
  for (int corner = 0; corner < 4 && uniform; ++corner) {
    const Vec3 p{centre.x + ((corner & 1) != 0 ? 0.5 : -0.5) * pitchX, centre.y + ((corner & 2) != 0 ? 0.5 : -0.5) * pitchY,
                 centre.z};
    uniform = Intensity(texture, p) == middle;
  }
  if (uniform) return middle;
  constexpr int kSub = 8;
  int sum = 0;
  for (int a = 0; a < kSub; ++a)
    for (int b = 0; b < kSub; ++b)
      sum += Intensity(texture, {centre.x + ((a + 0.5) / kSub - 0.5) * pitchX, centre.y + ((b + 0.5) / kSub - 0.5) * pitchY,
                                 centre.z});
  // The mean of the 64 samples of an 8 x 8 grid of sub-cell centres, rounded: a pixel half 0 and
  // half 255 gives (8160 + 32) / 64 = 128.
  return static_cast<uint8_t>((sum + kSub * kSub / 2) / (kSub * kSub));
}

} // namespace

Scene SimulatorScene(const ZykElement& e, std::string& warning) {
  const SimulatorSettings& s = e.global.simulator;
  Scene scene;
  const BodyData& body = e.global.stored.body;
  std::optional<BodyModel> model;
  bool nothingChosen = false;
  // Body type 0 means the loaded mesh; only an empty one counts as nothing chosen. Other types are
  // tessellated, and a failure leaves `model` empty with `warning` set.
  if (body.type == 0) {
    nothingChosen = e.mesh.indices.empty();
    if (!nothingChosen) model = BodyModel{FromLoadedMesh(e.mesh), Texture{}};
  } else {
    model = TessellateBody(body, warning);
  }
  if (model) {
    const BodyCoordRecord coord{s.coord[0], s.coord[1], s.coord[2], s.coord[3], s.coord[4], s.coord[5], 0, 0};
    const Rigid place = Rigid::From(ZykGeomCommon_Transform3dWithMode(coord, 0));
    // Scaling comes before placement, so the placement's translation is not scaled.
    model->mesh.Scale(s.bodyScale);
    model->mesh.Transform(place);
    // The texture grows with the body and moves with it.
    Texture texture = model->texture;
    texture.spacing *= s.bodyScale;
    // Entries 3, 7 and 11 are scaled along with the spacing; the placement is then applied as it
    // was to the mesh.
    for (int k : {3, 7, 11}) texture.textureToWorld.m[k] *= s.bodyScale;
    texture.textureToWorld = place * texture.textureToWorld;
    scene.Add(model->mesh, texture, model->solid);
  }
  if (s.useBottomPlane != 0 && s.bottomPlaneWidth > 0 && s.bottomPlaneLength > 0) {
    Texture texture;
    texture.checker = s.checkBoardUsed != 0;
    texture.spacing = s.checkerBoardSpacing;
    // The plane spans the origin centred, and the texture origin sits at its corner, so the
    // checker fields start at the plane's corner.
    texture.textureToWorld = Rigid::Translation(-s.bottomPlaneWidth / 2, -s.bottomPlaneLength / 2, 0);
    scene.Add(Rectangle(s.bottomPlaneWidth, s.bottomPlaneLength, 0), texture);
  }
  // A plane alone is a scene of its own (a checkerboard to align with); only an empty one is worth a word.
  if (nothingChosen && scene.parts.empty()) warning = "no calibration body is chosen and no mesh is loaded";
  // What the sensor sees: the scene turned by the axis error and shifted by its X and Z errors.
  scene.Transform(Rigid::Translation(s.misalignment, 0, s.displacementError) * AxisTilt(s.axisErrorA, s.axisErrorB));
  return scene;
}

void SimulatorScan(const ZykElement& e, const Scene& scene, uint64_t run, HeightField& field) {
  const SimulatorSettings& s = e.global.simulator;
  // A grid of sizeX by sizeY samples centred on the origin, at the pixel pitch across and the
  // motion step along Y.
  ScanFromAbove(scene, ScanGrid::Centred(s.sizeX, s.sizeY, s.pixelPitch, s.stepY), scene.Textured(), field);
  if (s.noiseLevel > 0) {
    NoiseSource noise(kNoiseSeed ^ (run * 0x9E3779B97F4A7C15ull));
    for (size_t i = 0; i < field.heights.size(); ++i)
      if (field.Hit(i)) field.heights[i] += noise.Normal(s.noiseLevel);
  }
}

namespace {

// Everything but the body that shapes the scene, in a fixed order.
std::vector<double> SceneKey(const ZykElement& e) {
  // Compared element by element, so the order must stay fixed. meshGeneration makes a newly loaded
  // mesh rebuild the scene; the body itself is compared separately with SameBody.
  const SimulatorSettings& s = e.global.simulator;
  std::vector<double> key{static_cast<double>(e.meshGeneration), s.bodyScale, s.misalignment, s.displacementError,
                          s.axisErrorA, s.axisErrorB, static_cast<double>(s.useBottomPlane), s.bottomPlaneWidth,
                          s.bottomPlaneLength, static_cast<double>(s.checkBoardUsed), s.checkerBoardSpacing};
  key.insert(key.end(), std::begin(s.coord), std::end(s.coord));
  return key;
}

const Scene& CachedScene(ZykElement& e, std::string& warning) {
  SceneCache& cache = e.scene;
  std::vector<double> key = SceneKey(e);
  // The warning is cached with the scene, so every run that reuses the scene posts the same
  // warning again.
  if (!cache.valid || cache.key != key || !SameBody(e.sceneBody, e.global.stored.body)) {
    cache.warning.clear();
    cache.scene = SimulatorScene(e, cache.warning);
    cache.key = std::move(key);
    e.sceneBody = e.global.stored.body;
    cache.valid = true;
  }
  warning = cache.warning;
  return cache.scene;
}

} // namespace

std::vector<std::pair<std::string, ObjectHandle>> RunSimulator(ZykElement& e) {
  std::vector<std::pair<std::string, ObjectHandle>> results;
  // While processing is off, the run counter is not raised either.
  if (e.global.startProcessing == 0) return results;
  const auto& sw = e.global.outputSwitches; // Mesh, PointCloud, Surface, ArrayedHeightMap, ArrayedRawSurface
  const uint64_t run = ++e.runCount;
  std::string warning;
  const Scene& scene = CachedScene(e, warning);
  if (!warning.empty())
    e.PostMessage(ZYK_MESSAGE_WARNING, (scene.parts.empty() ? "Nothing to scan: " : "Only the bottom plane is scanned: ") +
                                           warning + ".");
  if (sw[0] != 0) results.emplace_back("Mesh", MeshMessage(scene.mesh));
  // A mesh-only selection skips the scan, and the element's field keeps its earlier contents.
  if (sw[1] == 0 && sw[2] == 0 && sw[3] == 0 && sw[4] == 0) return results;
  HeightField& field = e.scan;
  SimulatorScan(e, scene, run, field);
  std::vector<uint8_t> intensity;
  const bool textured = scene.Textured();
  if (textured) {
    intensity.assign(field.heights.size(), 0);
    for (size_t i = 0; i < field.heights.size(); ++i) {
      if (!field.Hit(i)) continue;
      // Row and column are recovered from the row-major index.
      const int r = static_cast<int>(i / static_cast<size_t>(field.grid.columns));
      const int c = static_cast<int>(i % static_cast<size_t>(field.grid.columns));
      const Vec3 p{field.grid.x0 + c * field.grid.pitchX, field.grid.y0 + r * field.grid.pitchY, field.heights[i]};
      // field.parts records which scene part each pixel hit, which selects the texture.
      intensity[i] = PixelIntensity(scene.parts[static_cast<size_t>(field.parts[i])].texture, p, field.grid.pitchX,
                                    field.grid.pitchY);
    }
  }
  const std::vector<uint8_t>* withIntensity = textured ? &intensity : nullptr;
  if (sw[1] != 0) results.emplace_back("PointCloud", PointCloud(field, withIntensity, false));
  // Surface and ArrayedHeightMap are built the same way; ArrayedRawSurface is the organised cloud
  // and PointCloud the unorganised one.
  if (sw[2] != 0) results.emplace_back("Surface", HeightMap(field, withIntensity));
  if (sw[3] != 0) results.emplace_back("ArrayedHeightMap", HeightMap(field, withIntensity));
  if (sw[4] != 0) results.emplace_back("ArrayedRawSurface", PointCloud(field, withIntensity, true));
  return results;
}

} // namespace ZykTopo::Scan

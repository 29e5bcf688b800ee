/*
 * Holds a fixed table of sensor models, built on the first lookup, and copies a model's
 * specification into a sensor record. Models come in families. Each family shares a thousands
 * block for its type codes and a base specification, and each model's resolutions, ranges and
 * clearance are scaled by its position in the family. Two entries stand outside the families: id
 * 0, whose ranges are all zero, and id 46, with type code 1.
 */
#include "Catalogue.h"
#include <vector>

namespace ZykTopo {
namespace {

// A family of models shares a type-code block and a base specification; each model scales the ranges.
struct Family {
  // The type code of each model is this value times 1000 plus the model id.
  int thousands;
  // The order matters, because a model's scale comes from its position in this list, not from its
  // id.
  std::vector<int> ids;
  double xRes, yRes, xRange, yRange, zRange, clearance;
  ZykVector3d dimension;
};

std::vector<ModelSpec> BuildSpecs() {
  const Family families[] = {
      // profile scanners
      {5, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 26, 16, 17, 18, 30, 31, 19, 28, 20, 29, 27,
           41, 42, 44, 43, 45, 36, 37, 38, 39, 40, 21},
       0.02, 0.0, 40.0, 0.0, 25.0, 60.0, {3.5, 90.0, 45.0}},
      // snapshot sensors, placed rigidly
      {3, {22, 23, 24, 32}, 0.05, 0.05, 80.0, 60.0, 50.0, 120.0, {3.5, 120.0, 60.0}},
      {7, {33, 34, 35}, 0.1, 0.1, 200.0, 150.0, 120.0, 300.0, {3.5, 160.0, 80.0}},
      {2, {47, 48, 49, 50}, 0.01, 0.0, 20.0, 0.0, 10.0, 30.0, {3.5, 60.0, 30.0}},
      {4, {51, 52}, 0.03, 0.0, 60.0, 0.0, 40.0, 90.0, {3.5, 100.0, 50.0}},
      {6, {53, 54, 55, 56}, 0.04, 0.0, 100.0, 0.0, 80.0, 150.0, {3.5, 130.0, 60.0}},
  };
  std::vector<ModelSpec> specs;
  specs.push_back(ModelSpec{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, {3.5, 0, 0}});
  specs.push_back(ModelSpec{46, 1, 0, 0, 0, 0, 0, 0, 0, 0, {3.5, 50.0, 50.0}}); // end effector
  for (const Family& f : families) {
    int n = 0;
    for (int id : f.ids) {
      // The scale cycles 1.0, 1.25, 1.5, 1.75 by position. Id 2 is second in the first family, so
      // it gets 1.25: type code 5002, x resolution 0.025, x range -25 to 25, z range 31.25 and
      // clearance 75. The dimension is never scaled.
      const double scale = 1.0 + 0.25 * (n++ % 4);
      const double xr = f.xRange * scale, yr = f.yRange * scale;
      specs.push_back(ModelSpec{id, f.thousands * 1000 + id, f.xRes * scale, f.yRes * scale, -xr / 2, xr / 2,
                                -yr / 2, yr / 2, f.zRange * scale, f.clearance * scale, f.dimension});
    }
  }
  return specs;
}

} // namespace

// The table is built once, in a function-local static. A linear search returns the first entry
// with that id, and the pointer stays valid because the table never changes.
const ModelSpec* FindModel(int id) {
  static const std::vector<ModelSpec> specs = BuildSpecs();
  for (const ModelSpec& s : specs)
    if (s.id == id) return &s;
  return nullptr;
}

// Overwrites only these members of the sensor; every other member of the record keeps its value.
void ApplyModel(const ModelSpec& spec, SensorRecord& s) {
  s.model = spec.id;
  s.typeCode = spec.typeCode;
  s.xResolution = spec.xResolution;
  s.yResolution = spec.yResolution;
  s.xRangeMin = spec.xRangeMin;
  s.xRangeMax = spec.xRangeMax;
  s.yRangeMin = spec.yRangeMin;
  s.yRangeMax = spec.yRangeMax;
  s.zRange = spec.zRange;
  s.clearance = spec.clearance;
  s.dimension = spec.dimension;
}

} // namespace ZykTopo

// The sensor-model catalogue: each model id with its type code and default specification.
#pragma once
#include "Model.h"

namespace ZykTopo {

struct ModelSpec {
  int id;
  int typeCode;
  double xResolution, yResolution;
  double xRangeMin, xRangeMax, yRangeMin, yRangeMax, zRange;
  double clearance;
  ZykVector3d dimension;
};

// Null for an id the catalogue does not hold (25, above 56, negative).
const ModelSpec* FindModel(int id);
// The model's type code and specification replace the sensor's.
void ApplyModel(const ModelSpec& spec, SensorRecord& sensor);

} // namespace ZykTopo

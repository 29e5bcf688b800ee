// The side rotation tree: per sensor, a least-squares cylinder along the sensor's Y through the points
// it saw, and the run that sends each sensor's placement and the surfaces derived from the fits.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "Model.h"
#include "Tree.h"

namespace ZykTopo {

inline constexpr int kSideRotationCommand = 7016;
inline constexpr int kSideRotationSensors = 2;

struct Point3 {
  double x = 0, y = 0, z = 0;
};

// The axis x = a + b y, z = c + d y and the radius; `ok` false when the points do not determine it (and
// `problem` says why).
struct CylinderFit {
  bool ok = false;
  std::string problem;
  double a = 0, b = 0, c = 0, d = 0, radius = 0;
  double rms = 0;   // of the radial residuals
  size_t count = 0; // points used
};

// Least squares of the radial distances; `radius` above 0 is kept, else fitted as well.
CylinderFit FitCylinder(const std::vector<Point3>& points, double radius);

// The distance of `p` from the fitted axis.
double AxisDistance(const CylinderFit& fit, const Point3& p);

// The frame of the fitted cylinder in the sensor's coordinates: origin where the axis crosses y = 0,
// Y along the axis, X as close to the sensor's X as the axis allows.
ZykTransform3d CylinderFrame(const CylinderFit& fit);

// The output ports the tree always has besides its switched ones: six measurements per sensor.
const std::vector<Port>& SideRotationMeasurementPorts();

// The tree's run on one input message: results by output id.
std::vector<std::pair<std::string, ObjectHandle>> RunSideRotation(ZykElement& e, zObject input);

} // namespace ZykTopo

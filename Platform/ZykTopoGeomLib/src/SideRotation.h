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

// The axis x = a + b y, z = c + d y and the radius; `ok` false when the points do not determine it or
// the cylinder found is not one the sensor can have seen (and `problem` says why).
struct CylinderFit {
  bool ok = false;
  std::string problem;
  double a = 0, b = 0, c = 0, d = 0, radius = 0;
  double rms = 0;   // of the radial residuals
  size_t count = 0; // points used
};

// The largest angle between a fitted axis and the sensors' Y that is taken as the target's axis.
inline constexpr double kMaxAxisTiltDegrees = 30.0;
// Residuals up to this share of the radius (or up to twice the noise the surface shows) fit a cylinder.
inline constexpr double kMaxResidualShare = 0.02;

// Least squares of the radial distances; `radius` above 0 is kept, else fitted as well. The fit is
// judged before it is called valid: it must have converged, its axis must lie within
// kMaxAxisTiltDegrees of Y, its placement must be finite and its residuals' rms must stay below
// kMaxResidualShare of the radius or below twice `noise` (the surface's own noise, mm).
CylinderFit FitCylinder(const std::vector<Point3>& points, double radius, double noise = 0.0);

// The noise a sensor's rows show (mm): the robust spread of the second differences along the rows,
// where a cylinder's own bending is far smaller than the pitch.
double RowNoise(const std::vector<std::vector<double>>& rows);

// The distance of `p` from the fitted axis.
double AxisDistance(const CylinderFit& fit, const Point3& p);

// The frame of the fitted cylinder in the sensor's coordinates: origin where the axis crosses y = 0,
// Y along the axis, X as close to the sensor's X as the axis allows (so that its Z is square to the
// sensor's X: the frame is a turn about Z by the axis's heading, then about X by its rise).
ZykTransform3d CylinderFrame(const CylinderFit& fit);

// The placement of such a frame in angle convention `mode`. The Euler conventions whose first and last
// axes agree (standard ABC, ZYZ, ZXZ) lock at the untilted frame; there the first angle is fixed where
// the frame puts the middle turn's axis onto the sensor's X (-90 degrees for ZYZ and standard, 0 for
// ZXZ) and the middle angle is signed, so that the angles follow the frame continuously through the
// untilted pose. The other conventions are continuous there already and take their usual form.
BodyCoordRecord CylinderPlacement(const ZykTransform3d& frame, int mode);

// The output ports the tree always has besides its switched ones: six measurements per sensor.
const std::vector<Port>& SideRotationMeasurementPorts();

// The tree's run on one input message: results by output id.
std::vector<std::pair<std::string, ObjectHandle>> RunSideRotation(ZykElement& e, zObject input);

} // namespace ZykTopo

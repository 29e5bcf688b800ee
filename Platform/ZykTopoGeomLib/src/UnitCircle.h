// Points of the unit circle that come out the same with every maths library: the angle is brought into
// the first half quadrant exactly, so the quadrant points are exact (0 and 1, never 6e-17) and the rest
// rests on cos and sin of small angles only.
#pragma once

namespace ZykTopo::Scan {

struct CosSin {
  double cos = 1.0, sin = 0.0;
};

// The point `k` / `n` of a full turn from +X (n > 0; any k, negative turning the other way).
CosSin TurnPoint(long long k, long long n);
// The point at `degrees` from +X; not a number for an infinite or undefined angle.
CosSin DegreePoint(double degrees);

} // namespace ZykTopo::Scan

// The heights-to-grey table's cases, one factor varied at a time around a level base case: the share of
// the surface's points that the marks take (by the size of the plate around them), spikes at isolated
// points (share of the points), the plate's tilt, dropouts (points without a height), and for codes on
// large plates the code's place. Each benchmark turns a case into its own marks (text or codes).
#pragma once
#include <cstddef>

namespace GreyCases {

struct Case {
  const char* name;
  // The plate around the marks: for text, its area as a multiple of the text's own surface (the text
  // and its margin); for codes, its side as a multiple of the code's side with its quiet zone. 0: the
  // case has no row for that kind of mark.
  double textPlane = 1.0;
  double codePlate = 1.0;
  bool smallMarks = false; // text of 1.2 mm capitals in place of 2 mm; code modules of 3 points in place of 4
  double spikes = 0, tiltDeg = 0, dropouts = 0;
  double at = 0.5; // the code's centre as a share of the plate's side, in x and y
};

inline constexpr Case kCases[] = {
    {"share marks only", 1.0, 1.0},
    {"share 2 %", 11, 4.0},
    {"share 0.1 %", 215, 17},
    {"share 0.03 %", 700, 31},
    {"share 0.01 %", 1400, 50, true},
    {"spikes 0.05 %", 11, 4.0, false, 0.0005},
    {"spikes 0.2 %", 11, 4.0, false, 0.002},
    {"spikes 1 %", 11, 4.0, false, 0.01},
    {"spikes 2 %", 11, 4.0, false, 0.02},
    {"tilt 0.5 deg", 11, 4.0, false, 0, 0.5},
    {"tilt 1 deg", 11, 4.0, false, 0, 1.0},
    {"tilt 2 deg", 11, 4.0, false, 0, 2.0},
    {"tilt 3 deg", 11, 4.0, false, 0, 3.0},
    {"dropouts 1 %", 11, 4.0, false, 0, 0, 0.01},
    {"dropouts 5 %", 11, 4.0, false, 0, 0, 0.05},
    {"small, spikes 1 %, tilt 1 deg, dropouts 2 %", 215, 17, false, 0.01, 1.0, 0.02},
    {"share 0.1 %, off the middle", 0, 17, false, 0, 0, 0, 0.2},
    {"share 0.03 %, off the middle", 0, 31, false, 0, 0, 0, 0.2},
};
inline constexpr size_t kCaseCount = sizeof kCases / sizeof kCases[0];

} // namespace GreyCases

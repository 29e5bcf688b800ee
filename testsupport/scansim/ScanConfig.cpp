/*
 * Places every artefact relative to the config's part layout. b0 is the first bin at or after
 * partXStart, w is the number of bins the part spans, and p0 and p1 are the first rows of parts 0
 * and 1 (p1 is part 0 when only one part exists). With the defaults, p0 = 20, p1 = 380 and third =
 * 100.
 */
#include <algorithm>
#include <cmath>

#include "ScanConfig.h"

namespace ScanSim {

ScanConfig WithArtefacts(ScanConfig c) {
  c.noise = 0.004;
  c.outlierRate = 0.0005;
  // With 300 part rows this is min(12, 75) = 12 ghost rows.
  c.multipathStartRows = std::max(1, std::min(12, c.partRows / 4));
  const int32_t b0 = static_cast<int32_t>(std::ceil((c.partXStart - c.xStart) / c.xInterval));
  const int32_t w = static_cast<int32_t>(std::ceil((c.partXEnd - c.xStart) / c.xInterval)) - b0;
  const int32_t p0 = c.PartStart(0), p1 = c.PartStart(c.parts > 1 ? 1 : 0);
  const int32_t third = std::max(1, c.partRows / 3);
  c.multipathPatches = {{p0 + c.partRows / 2, std::max(1, c.partRows / 8), b0 + w * 3 / 4, std::max(1, w / 6)}};
  c.occlusions = {{p1 + third, third, b0 + w * 6 / 100, 1},
                  {p1 + third, third, b0 + w * 14 / 100, 3},
                  {p1 + third, third, b0 + w / 2, 20},
                  {p1 + third, third, b0 + w * 78 / 100, 70}};
  c.drops = {{p0 + third, 1}, {p1 + 2 * third, 2}};
  // With the defaults this is row 20 + 300 + 30 = 350, in the gap, for 300 × 1024 units of 1/1024
  // ms, i.e. 300 ms.
  c.pauses = {{p0 + c.partRows + std::max(1, c.gapRows / 2), 300 * 1024}};
  c.gateBits = 0x8000;
  return c;
}

} // namespace ScanSim

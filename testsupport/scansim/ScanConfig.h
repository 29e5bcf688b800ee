// What the scan simulator scans and how: a line sensor with one or two exposures over a conveyor that
// carries parts of a known shape past it, one profile per encoder trigger. Rows are trigger positions
// (row r at Y = r x yStep); bins are the X grid of the sensor's range (bin b centred on
// xStart + b x xInterval). The defaults scan clean parts; every artefact is off until configured
// (WithArtefacts switches all of them on at documented places).
#pragma once
#include <array>
#include <cstdint>
#include <vector>
#include <zApi/zDefs.h>

namespace ScanSim {

struct ExposureConfig {
  double gain = 1.0;       // intensity = reflectance x gain
  int32_t minIntensity = 20; // weaker returns give no point
  bool loseSaturated = false; // returns above 255 give no point
};

// Rows [firstRow, firstRow + rows) x bins [firstBin, firstBin + bins).
struct Region {
  int32_t firstRow = 0;
  int32_t rows = 0;
  int32_t firstBin = 0;
  int32_t bins = 0;

  bool Contains(int32_t row, int32_t bin) const noexcept {
    return row >= firstRow && row - firstRow < rows && bin >= firstBin && bin - firstBin < bins;
  }
};

// The triggers of rows [row, row + count) are lost: those rows give no frame.
struct TriggerDrop {
  int32_t row = 0;
  int32_t count = 1;
};

// The conveyor stands still for `duration` (1/1024 ms) before the frame of `row`.
struct Pause {
  int32_t row = 0;
  uint64_t duration = 0;
};

struct ScanConfig {
  uint64_t seed = 1;

  // ---- Sensor ----
  int32_t exposures = 2;           // 1 or 2; the first is the low exposure
  int32_t pointsPerExposure = 1100;
  bool intensities = true;
  std::array<ExposureConfig, 2> exposure{{{0.6, 20, false}, {1.6, 20, true}}};
  zPoint3d64f offset{0.0, 0.0, 0.0}; // of every message: mm = count x scale + offset
  zPoint3d64f scale{0.001, 0.0, 0.001};

  // ---- Grid ----
  double xStart = 5.0;     // mm, centre of bin 0
  double xInterval = 0.016; // mm
  int32_t bins = 438;      // the sensor's range: X 5..12 mm
  double yStep = 0.03;     // mm per trigger

  // ---- Motion ----
  uint64_t startTime = 0;  // 1/1024 ms
  uint64_t rowPeriod = 205; // 1/1024 ms per trigger (about 5 kHz)
  int64_t encoderStart = 0;
  int64_t encoderStep = 30; // ticks per trigger

  // ---- Parts: leadRows empty rows, then `parts` times (partRows part rows, gapRows empty rows) ----
  int32_t leadRows = 20;
  int32_t partRows = 300;
  int32_t gapRows = 60;
  int32_t parts = 2;
  double partXStart = 5.6, partXEnd = 11.4; // mm
  double partHeight = 4.0;  // mm, at the centre line
  double crown = 0.15;      // mm lower at the part's sides
  int32_t edgeRows = 6;     // rows of the rounded front and back edges
  double edgeDrop = 1.5;    // mm lower at the very first and last row
  double padXStart = 7.0, padXEnd = 8.4; // mm; a raised pad ...
  int32_t padFirstRow = 60, padRows = 140; // ... in these rows of every part
  double padHeight = 0.5;   // mm
  double darkXStart = 9.6, darkXEnd = 10.0; // mm, a dark band along the part
  double reflectance = 120, padReflectance = 230, darkReflectance = 25;

  // ---- Artefacts ----
  double noise = 0.0;        // mm, uniform in [-noise, noise] on every point (rounded to counts)
  double outlierRate = 0.0;  // chance of a point being an isolated outlier
  double outlierMin = 1.0, outlierMax = 3.0; // mm away from the surface, up or down
  int32_t multipathStartRows = 0; // rows at the start of every part whose points are ghosts
  std::vector<Region> multipathPatches; // further ghost regions
  double multipathOffset = 0.6;   // mm: a ghost lies this much above the surface
  uint32_t multipathExposures = 3; // bit e: exposure e sees the ghosts
  std::vector<Region> occlusions; // no point of any exposure
  std::vector<TriggerDrop> drops;
  std::vector<Pause> pauses;
  uint16_t gateBits = 0;      // stamp status bits set while a part passes (0: no gate)
  int32_t gateLeadRows = 5, gateLagRows = 5; // the gate opens before a part and closes after it

  int32_t Rows() const noexcept { return leadRows + parts * (partRows + gapRows); }
  int32_t PartStart(int32_t part) const noexcept { return leadRows + part * (partRows + gapRows); }
};

// `config` with every artefact on: noise 0.004 mm, outliers 1 in 2000 points, ghosts in the first 12
// rows of every part and in a patch of part 0, occlusion gaps of 1, 3, 20 and 70 bins in part 1, one
// lost trigger in part 0 and two in a row in part 1, a pause of 300 ms in the gap after part 0, and
// the gate on bit 15. Positions follow the part layout of `config`.
ScanConfig WithArtefacts(ScanConfig config);

} // namespace ScanSim

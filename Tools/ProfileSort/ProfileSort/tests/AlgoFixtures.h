// Fixtures of the algorithm tests: small hand-made frames on a grid of 1 mm bins, and runs of simulated
// scans with the surfaces they complete.
#pragma once
#include <cstdint>
#include <vector>
#include <Tl/Object.h>
#include <scansim/ScanSimulator.h>
#include <zApi/zDefs.h>

#include "ProfileSortAlgo.h"

namespace ProfileSortTesting {

inline constexpr int16_t kNullZ = -32768;

// A small grid: `bins` bins of 1 mm from X 0, messages whose X count is the bin and whose Z count is
// 1 µm; every filter, reprocessing, the noise removal and the exposure preference off; fixed-length
// surfaces of `rows` rows; 1 point per profile makes it valid.
void SmallGrid(Nd::Tools::ProfileSortAlgo& algo, int32_t bins, int32_t rows);
// What DisableAllFilters does.
void FiltersOff(Nd::Tools::ProfileSortAlgo& algo);

// One message of a hand-made frame on the small grid.
struct SmallProfile {
  std::vector<zPoint16s> points; // x = bin, y = height
  std::vector<uint8_t> intensities; // empty: none
  uint64_t time = 0;
  int64_t encoder = 0;
  uint16_t gate = 0; // stamp status bits
  zPoint3d64f offset{};
  zPoint3d64f scale{1.0, 0.0, 0.001};
};
Tl::Object SmallMessage(const SmallProfile& profile);
// Points at height `z` in bins [first, first + count).
std::vector<zPoint16s> Flat(int16_t z, int32_t first, int32_t count);

// One frame of messages held together.
struct FrameMessages {
  std::vector<Tl::Object> messages;
  Nd::Tools::Frame View() const { return messages; }
};
FrameMessages Single(const SmallProfile& profile);
FrameMessages Pair(const SmallProfile& low, const SmallProfile& high);

// A surface as it stood when Append completed it.
struct CompletedSurface {
  int32_t rows = 0;
  int32_t bins = 0;
  std::vector<int16_t> heights; // the first `rows` rows
  std::vector<uint8_t> intensities;
  size_t frame = 0; // index of the frame that completed it
  double sizeY = 0;
  int16_t At(int32_t row, int32_t bin) const { return heights[static_cast<size_t>(row) * bins + bin]; }
};
CompletedSurface Capture(const Nd::Tools::ProfileSortAlgo& algo, size_t frame);

// The algorithm's grid set to the scan's.
void ScanGrid(Nd::Tools::ProfileSortAlgo& algo, const ScanSim::ScanConfig& config);

struct ScanRun {
  std::vector<CompletedSurface> surfaces;
  std::vector<int64_t> answers;
};
// Appends every frame of the scan, setting the algorithm up first and again whenever it asks (with
// `rowsAtSetUp` rows, as the tool's profile count); collects the completed surfaces.
ScanRun RunScan(Nd::Tools::ProfileSortAlgo& algo, const ScanSim::ScanSimulator& sim, int32_t rowsAtSetUp);

} // namespace ProfileSortTesting

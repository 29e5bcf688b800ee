// The scan simulator: the frames a line sensor would send while the configured parts pass under it,
// and the ground truth they were made from. Include as <scansim/ScanSimulator.h>.
//
// The parts' surface is defined on the sensor's grid: every point that falls into bin b of row r
// measures the truth of (r, b), give or take the configured noise and artefacts. So a bin's points
// agree exactly when noise is off, and a noise-free scan can be rebuilt bin for bin.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>

#include "ScanConfig.h"

namespace ScanSim {

enum class PointKind : uint8_t {
  Missing, // null point: no surface, occluded, or too weak / saturated for this exposure
  Surface, // the surface, with noise
  Outlier, // an isolated point far from the surface
  Ghost,   // a multipath reflection above the surface, in place of the surface point
};

// One exposure's profile: pointsPerExposure points, missing ones null (x and z -32768).
struct SimProfile {
  std::vector<zPoint16s> points; // x and z counts
  std::vector<uint8_t> intensities; // one per point, empty without intensities
  std::vector<PointKind> kinds;
};

struct SimFrame {
  int32_t row = 0;    // trigger position
  uint32_t index = 0; // frame number in the scan
  uint64_t time = 0;  // 1/1024 ms
  int64_t encoder = 0;
  TvStamp stamp{};
  std::vector<SimProfile> profiles; // in exposure order, the low exposure first
};

// A sampling grid for the truth: bin b at X = xStart + b x xInterval, row r at Y = r x yStep.
struct GridSpec {
  double xStart = 5.0;
  double xInterval = 0.016;
  int32_t bins = 438;
  double yStep = 0.03;
  int32_t rows = 0;
};

// Heights in Z counts of the messages (null -32768 where there is no part).
struct TruthGrid {
  GridSpec grid;
  std::vector<int16_t> heights; // rows x bins, row-major

  int16_t At(int32_t row, int32_t bin) const {
    return heights[static_cast<size_t>(row) * static_cast<size_t>(grid.bins) + static_cast<size_t>(bin)];
  }
};

class ScanSimulator {
public:
  // Throws std::invalid_argument for a configuration that cannot be scanned (no exposure, a grid or
  // scale that is not positive, counts outside 16 bits...).
  explicit ScanSimulator(ScanConfig config);

  const ScanConfig& Config() const noexcept { return config_; }
  int32_t Rows() const noexcept { return config_.Rows(); }
  // The rows that give a frame (every row but those of lost triggers), in order.
  const std::vector<int32_t>& FrameRows() const noexcept { return frameRows_; }
  size_t FrameCount() const noexcept { return frameRows_.size(); }

  // Frame `index` of the scan; `frame` keeps its storage from call to call.
  void MakeFrame(size_t index, SimFrame& frame) const;
  std::vector<SimFrame> Frames() const;

  // The native truth: the height of row `row`, bin `bin` (null off the parts or outside the grid).
  int16_t Height(int32_t row, int32_t bin) const noexcept;
  uint8_t Intensity(int32_t row, int32_t bin, int32_t exposure) const noexcept;
  TruthGrid Truth() const;
  // The truth sampled on another grid: each sample takes the native cell it falls in. A grid of 0 rows
  // gets as many as the scan covers.
  TruthGrid Truth(const GridSpec& grid) const;
  GridSpec NativeGrid() const noexcept;

  // Where the sensor's points fall: the X count and the bin of point i of every profile.
  std::span<const int16_t> PointX() const noexcept { return pointX_; }
  std::span<const int32_t> PointBins() const noexcept { return pointBin_; }

  int32_t PartOf(int32_t row) const noexcept; // -1 between parts
  bool Occluded(int32_t row, int32_t bin) const noexcept;
  bool Ghosted(int32_t row, int32_t bin, int32_t exposure) const noexcept;
  bool GateActive(int32_t row) const noexcept;

  // Raw profile messages of a frame, the low exposure first.
  std::vector<Tl::Object> Messages(const SimFrame& frame) const;

private:
  double HeightMm(int32_t row, int32_t bin) const noexcept;
  double ReflectanceAt(int32_t row, int32_t bin) const noexcept;
  uint64_t TimeOf(int32_t row) const noexcept;

  ScanConfig config_;
  std::vector<int32_t> frameRows_;
  std::vector<int16_t> pointX_;
  std::vector<int32_t> pointBin_;
};

// Writes `frames` as a sot recording: header (version 3, messages per frame, `surfaceRows`), then one
// record per profile. Written to a temporary file and renamed, so `path` holds all or nothing.
// Throws std::runtime_error when the file cannot be written.
void WriteSot(const std::filesystem::path& path, const ScanSimulator& simulator, std::span<const SimFrame> frames,
              uint64_t surfaceRows);
// The bytes WriteSot writes.
std::vector<uint8_t> SotBytes(const ScanSimulator& simulator, std::span<const SimFrame> frames, uint64_t surfaceRows);

} // namespace ScanSim

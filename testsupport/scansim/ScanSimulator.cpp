/*
 * Checks a scan configuration, then describes what a line sensor would measure while the
 * configured parts pass under it. The constructor fixes, once, each sensor point's 16-bit X count
 * and the bin it lands in. It also fixes the rows whose triggers were not dropped. HeightMm and
 * ReflectanceAt define the surface for each (row, bin): a crowned top with sloped front and back
 * edges, a raised pad and a dark band. Height turns that surface into Z counts, which serve both
 * as the ground truth and as the base of every measured point. MakeFrame combines these per point
 * with seeded noise, outliers, ghosts, occlusions and exposure dropouts. Truth resamples Height
 * onto another grid.
 */
#include "ScanSimulator.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "SplitMix64.h"

namespace ScanSim {

namespace {

// The count for a missing point or a cell with no part. ClampCount stops one count above it, so a
// measured height can never read as null.
constexpr int16_t kNull = -32768;

// Half away from zero, like the profile sort's own rounding.
int64_t Round(double v) noexcept { return static_cast<int64_t>(v > 0 ? v + 0.5 : v - 0.5); }

// Every constructor and grid check goes through here, so all rejections are std::invalid_argument
// with the same prefix.
void Require(bool ok, const char* what) {
  if (!ok) throw std::invalid_argument(std::string("scan simulator: ") + what);
}

// Rejects NaN, infinity, zero and negatives in one test.
bool Positive(double v) noexcept { return std::isfinite(v) && v > 0; }

// Both ends are ±32767, so no clamped value collides with the null count.
int16_t ClampCount(int64_t v) noexcept { return static_cast<int16_t>(std::clamp<int64_t>(v, -32767, 32767)); }

} // namespace

// All validation happens before any table is built, so an object that exists always has fitting
// counts and at least one bin and point.
ScanSimulator::ScanSimulator(ScanConfig config) : config_(std::move(config)) {
  const ScanConfig& c = config_;
  Require(c.exposures == 1 || c.exposures == 2, "exposures must be 1 or 2");
  Require(c.pointsPerExposure >= 1 && c.bins >= 1, "points and bins must be at least 1");
  Require(Positive(c.xInterval) && Positive(c.yStep) && Positive(c.scale.x) && Positive(c.scale.z),
          "intervals and scales must be positive");
  Require(std::isfinite(c.xStart) && std::isfinite(c.offset.x) && std::isfinite(c.offset.z), "offsets must be finite");
  Require(c.leadRows >= 0 && c.partRows >= 1 && c.gapRows >= 0 && c.parts >= 0 && c.edgeRows >= 0,
          "the part layout needs at least one row per part");
  Require(c.noise >= 0 && c.outlierMin >= 0 && c.outlierMax >= c.outlierMin, "noise and outliers need 0 <= min <= max");
  // The extremes a point can report. The top is the part top plus a raised pad, the ghost offset,
  // the largest outlier and the noise; the bottom takes away the crown, edge drop, a sunken pad,
  // the largest outlier and the noise. Both are checked in counts against the clamp range.
  const double top = c.partHeight + std::max(c.padHeight, 0.0) + c.multipathOffset + c.outlierMax + c.noise;
  const double bottom = c.partHeight - c.crown - c.edgeDrop + std::min(c.padHeight, 0.0) - c.outlierMax - c.noise;
  Require(std::abs((top - c.offset.z) / c.scale.z) < 32767 && std::abs((bottom - c.offset.z) / c.scale.z) < 32767,
          "heights do not fit 16-bit Z counts");

  // The sensor's points spread evenly over the X range of the bins. A point exactly between two bins
  // is moved one count, so its bin does not hang on the last bit of a division.
  const double binScale = c.scale.x / c.xInterval, binOrigin = (c.offset.x - c.xStart) / c.xInterval;
  // The range starts half an interval before xStart, so bin 0 is centred on xStart. Example:
  // xStart 0, interval 1, 2 bins and 4 points give a range from -0.5, 2 wide, with points at
  // -0.25, 0.25, 0.75 and 1.25.
  const double rangeStart = c.xStart - c.xInterval / 2, rangeWidth = c.bins * c.xInterval;
  for (int32_t i = 0; i < c.pointsPerExposure; ++i) {
    const double x = rangeStart + (i + 0.5) * rangeWidth / c.pointsPerExposure;
    int64_t count = Round((x - c.offset.x) / c.scale.x);
    // The bin is taken from the rounded count, not from the ideal x, so it agrees with the X the
    // message will carry.
    double bin = binScale * static_cast<double>(count) + binOrigin;
    // A position within 1e-6 of a half-bin is ambiguous under Round, so the count steps up by one
    // and the bin is recomputed from the new count.
    if (std::abs(bin - std::floor(bin) - 0.5) < 1e-6) bin = binScale * static_cast<double>(++count) + binOrigin;
    // The lower bound is exclusive, so no real X count equals the null value.
    Require(count > -32768 && count <= 32767, "X counts do not fit 16 bits");
    const int64_t b = Round(bin);
    pointX_.push_back(static_cast<int16_t>(count));
    // Points outside the bins get -1; MakeFrame leaves them missing in every frame.
    pointBin_.push_back(b >= 0 && b < c.bins ? static_cast<int32_t>(b) : -1);
  }

  // A drop removes rows d.row through d.row + count - 1. For example, a drop at row 20 with count
  // 2 skips rows 20 and 21. Overlapping drops simply remove the union.
  for (int32_t r = 0; r < c.Rows(); ++r) {
    const bool lost = std::any_of(c.drops.begin(), c.drops.end(),
                                  [r](const TriggerDrop& d) { return r >= d.row && r - d.row < d.count; });
    if (!lost) frameRows_.push_back(r);
  }
}

// Rows repeat in periods of a part followed by a gap. With leadRows 6, partRows 60 and gapRows 14,
// the period is 74. Row 80 gives 74 / 74 = 1 with remainder 0 < 60, so it belongs to part 1. Row
// 70 gives remainder 64, which lands in the gap, so it returns -1.
int32_t ScanSimulator::PartOf(int32_t row) const noexcept {
  const ScanConfig& c = config_;
  if (row < c.leadRows || row >= c.Rows()) return -1;
  const int32_t period = c.partRows + c.gapRows;
  const int32_t part = (row - c.leadRows) / period;
  return (row - c.leadRows) % period < c.partRows ? part : -1;
}

double ScanSimulator::HeightMm(int32_t row, int32_t bin) const noexcept {
  const ScanConfig& c = config_;
  const int32_t part = PartOf(row);
  const double x = c.xStart + bin * c.xInterval;
  // The part's X range is half-open, and rows in a gap fall out here too, so callers only see NaN
  // or a real height.
  if (part < 0 || x < c.partXStart || x >= c.partXEnd) return NAN;
  const int32_t v = row - c.PartStart(part);
  const double centre = (c.partXStart + c.partXEnd) / 2, half = (c.partXEnd - c.partXStart) / 2;
  // u runs from -1 at the part's left edge to just under 1 at its right. The parabola therefore
  // lowers the sides by up to crown below partHeight at the centre.
  const double u = (x - centre) / half;
  double z = c.partHeight - c.crown * u * u;
  // The first edgeRows rows ramp from the full edgeDrop at v = 0 down to edgeDrop / edgeRows. The
  // last edgeRows rows mirror this, reaching the full drop again on the part's final row. With
  // edgeRows 0 there is no edge.
  if (c.edgeRows > 0) {
    if (v < c.edgeRows) z -= c.edgeDrop * (c.edgeRows - v) / c.edgeRows;
    else if (v >= c.partRows - c.edgeRows) z -= c.edgeDrop * (v - (c.partRows - c.edgeRows) + 1) / c.edgeRows;
  }
  // The pad uses the same X and row test as ReflectanceAt, so raised cells and pad reflectance
  // always coincide.
  if (x >= c.padXStart && x < c.padXEnd && v >= c.padFirstRow && v - c.padFirstRow < c.padRows) z += c.padHeight;
  return z;
}

double ScanSimulator::ReflectanceAt(int32_t row, int32_t bin) const noexcept {
  const ScanConfig& c = config_;
  const double x = c.xStart + bin * c.xInterval;
  const int32_t part = PartOf(row);
  // v is -1 between parts, so the pad test normally fails there, while the dark band applies on
  // any row.
  const int32_t v = part < 0 ? -1 : row - c.PartStart(part);
  // The pad wins over the dark band where they overlap.
  if (x >= c.padXStart && x < c.padXEnd && v >= c.padFirstRow && v - c.padFirstRow < c.padRows)
    return c.padReflectance;
  if (x >= c.darkXStart && x < c.darkXEnd) return c.darkReflectance;
  return c.reflectance;
}

int16_t ScanSimulator::Height(int32_t row, int32_t bin) const noexcept {
  // The grid bounds are checked before PartOf and HeightMm, so these never see cells outside the
  // grid.
  if (row < 0 || row >= Rows() || bin < 0 || bin >= config_.bins) return kNull;
  const double mm = HeightMm(row, bin);
  if (std::isnan(mm)) return kNull;
  return ClampCount(Round((mm - config_.offset.z) / config_.scale.z));
}

uint8_t ScanSimulator::Intensity(int32_t row, int32_t bin, int32_t exposure) const noexcept {
  // Brightness is reflectance times the exposure's gain, rounded and clamped into 0..255. The
  // exposure index is not checked here.
  const double value = ReflectanceAt(row, bin) * config_.exposure[static_cast<size_t>(exposure)].gain;
  return static_cast<uint8_t>(std::clamp<int64_t>(Round(value), 0, 255));
}

bool ScanSimulator::Occluded(int32_t row, int32_t bin) const noexcept {
  return std::any_of(config_.occlusions.begin(), config_.occlusions.end(),
                     [&](const Region& r) { return r.Contains(row, bin); });
}

bool ScanSimulator::Ghosted(int32_t row, int32_t bin, int32_t exposure) const noexcept {
  // multipathExposures is a bit mask, with bit e enabling ghosts for exposure e.
  if (((config_.multipathExposures >> exposure) & 1u) == 0) return false;
  const int32_t part = PartOf(row);
  // The first multipathStartRows rows of every part ghost across all bins, not just inside a
  // patch.
  if (part >= 0 && row - config_.PartStart(part) < config_.multipathStartRows) return true;
  return std::any_of(config_.multipathPatches.begin(), config_.multipathPatches.end(),
                     [&](const Region& r) { return r.Contains(row, bin); });
}

bool ScanSimulator::GateActive(int32_t row) const noexcept {
  const ScanConfig& c = config_;
  // With no gate bits, the status stays 0 even inside parts.
  if (c.gateBits == 0) return false;
  for (int32_t part = 0; part < c.parts; ++part) {
    const int32_t start = c.PartStart(part);
    // The gate opens gateLeadRows before each part and closes gateLagRows after its last row.
    // Overlapping windows of neighbouring parts merge.
    if (row >= start - c.gateLeadRows && row < start + c.partRows + c.gateLagRows) return true;
  }
  return false;
}

uint64_t ScanSimulator::TimeOf(int32_t row) const noexcept {
  // Time advances rowPeriod per row, not per frame, so dropped triggers leave a gap of whole
  // periods.
  uint64_t time = config_.startTime + static_cast<uint64_t>(row) * config_.rowPeriod;
  // Every pause at or before the row adds its full duration. A pause at row 100 therefore delays
  // row 100 and all later rows, and none before it.
  for (const Pause& p : config_.pauses)
    if (p.row <= row) time += p.duration;
  return time;
}

void ScanSimulator::MakeFrame(size_t index, SimFrame& frame) const {
  const ScanConfig& c = config_;
  // The index is a frame number, not a row, and at() throws for one past FrameCount().
  const int32_t row = frameRows_.at(index);
  frame.row = row;
  frame.index = static_cast<uint32_t>(index);
  frame.time = TimeOf(row);
  // The encoder follows the row, so a lost trigger shows up as a multiple of encoderStep between
  // consecutive frames.
  frame.encoder = c.encoderStart + static_cast<int64_t>(row) * c.encoderStep;
  frame.stamp = TvStamp{frame.index, static_cast<z16u>(GateActive(row) ? c.gateBits : 0), 0, frame.time, frame.encoder};
  // resize and the later assign calls reuse the caller's vectors, so the same SimFrame can be
  // refilled frame after frame without reallocating.
  frame.profiles.resize(static_cast<size_t>(c.exposures));

  // The amplitudes are rounded to whole counts once per frame, so jitter is an integer within
  // ±noise counts.
  const int64_t noise = Round(c.noise / c.scale.z);
  const int64_t ghost = Round(c.multipathOffset / c.scale.z);
  const size_t n = pointX_.size();
  // Seeding by row rather than by frame index makes a row's values independent of drops before it
  // and of the order frames are made in.
  SplitMix64 random(MixSeed(c.seed, static_cast<uint64_t>(row)));
  for (int32_t e = 0; e < c.exposures; ++e) {
    SimProfile& p = frame.profiles[static_cast<size_t>(e)];
    const ExposureConfig& exposure = c.exposure[static_cast<size_t>(e)];
    // Each point starts null and Missing, so every early continue below leaves a well-formed
    // missing point.
    p.points.assign(n, zPoint16s{kNull, kNull});
    p.kinds.assign(n, PointKind::Missing);
    p.intensities.assign(c.intensities ? n : 0, 0);
    for (size_t i = 0; i < n; ++i) {
      // The same draws for every point, used or not, so one artefact never shifts another's values.
      const int64_t jitter = random.Between(-noise, noise);
      const double chance = random.Unit(), magnitude = random.Unit();
      const bool up = (random.Next() & 1u) != 0;

      const int32_t bin = pointBin_[i];
      // Points outside the bins are treated as having no surface.
      const int16_t z = bin < 0 ? kNull : Height(row, bin);
      if (z == kNull || Occluded(row, bin)) continue;
      const double brightness = ReflectanceAt(row, bin) * exposure.gain;
      // The test uses the unrounded, unclamped brightness, so saturation is judged before
      // Intensity clamps to 255.
      if (brightness < exposure.minIntensity || (exposure.loseSaturated && brightness > 255.0)) continue;

      int64_t measured = z + jitter;
      PointKind kind = PointKind::Surface;
      // A ghost takes precedence over an outlier. It replaces the surface point at the ghost
      // offset, and jitter still applies.
      if (Ghosted(row, bin, e)) {
        measured = z + ghost + jitter;
        kind = PointKind::Ghost;
      } else if (chance < c.outlierRate) {
        // The distance is uniform between outlierMin and outlierMax in millimetres, converted to
        // counts, and carries no jitter.
        const int64_t away = Round((c.outlierMin + magnitude * (c.outlierMax - c.outlierMin)) / c.scale.z);
        measured = up ? z + away : z - away;
        kind = PointKind::Outlier;
      }
      // The clamp keeps extreme values off the null count.
      p.points[i] = zPoint16s{pointX_[i], ClampCount(measured)};
      p.kinds[i] = kind;
      if (c.intensities) p.intensities[i] = Intensity(row, bin, e);
    }
  }
}

std::vector<SimFrame> ScanSimulator::Frames() const {
  std::vector<SimFrame> frames(frameRows_.size());
  // Each frame is built independently by MakeFrame, so the result equals calling it for every
  // index in turn.
  for (size_t i = 0; i < frames.size(); ++i) MakeFrame(i, frames[i]);
  return frames;
}

GridSpec ScanSimulator::NativeGrid() const noexcept {
  // One cell per native bin and per scanned row, including lost and gap rows.
  return GridSpec{config_.xStart, config_.xInterval, config_.bins, config_.yStep, Rows()};
}

TruthGrid ScanSimulator::Truth() const { return Truth(NativeGrid()); }

TruthGrid ScanSimulator::Truth(const GridSpec& grid) const {
  Require(Positive(grid.xInterval) && Positive(grid.yStep) && grid.bins >= 1 && grid.rows >= 0,
          "a truth grid needs positive intervals and bins");
  TruthGrid truth{grid, {}};
  // A grid of 0 rows covers the scan's length. For example, native steps of 0.03 sampled at 0.06
  // give ceil(Rows / 2) rows.
  if (truth.grid.rows == 0)
    truth.grid.rows = static_cast<int32_t>(std::ceil(Rows() * config_.yStep / grid.yStep));
  truth.heights.assign(static_cast<size_t>(truth.grid.rows) * static_cast<size_t>(grid.bins), kNull);
  for (int32_t r = 0; r < truth.grid.rows; ++r) {
    // Each sample takes the nearest native row and bin. A grid starting one native interval later
    // maps its bin b to native bin b + 1.
    const int64_t row = Round(r * grid.yStep / config_.yStep);
    for (int32_t b = 0; b < grid.bins; ++b) {
      const int64_t bin = Round((grid.xStart + b * grid.xInterval - config_.xStart) / config_.xInterval);
      // Samples that fall outside the native grid stay null rather than being clamped to an edge.
      if (row < 0 || row >= Rows() || bin < 0 || bin >= config_.bins) continue;
      truth.heights[static_cast<size_t>(r) * static_cast<size_t>(grid.bins) + static_cast<size_t>(b)] =
          Height(static_cast<int32_t>(row), static_cast<int32_t>(bin));
    }
  }
  return truth;
}

} // namespace ScanSim

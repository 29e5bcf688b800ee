// Sorting the points of a frame into the bins of its row.
#include <TlVision/TlVision.h>

#include "ProfileSortAlgo.h"

namespace Nd::Tools {

namespace {

// A point with either coordinate null was not measured.
bool Measured(const zPoint16s& p) noexcept {
  return p.x != ProfileSortAlgo::kNullHeight && p.y != ProfileSortAlgo::kNullHeight;
}

} // namespace

void ProfileSortAlgo::BinProfiles(Frame frame, zBool& valid) {
  const size_t row = static_cast<size_t>(currentRow);
  valid = 0;
  int64_t count = 0;
  size_t total = 0;
  for (const Tl::Object& msg : frame) {
    if (!msg) continue;
    const zPoint16s* points = TvProfileMsg_Points(msg.Get());
    const size_t n = TvProfileMsg_PointCount(msg.Get());
    total += n;
    for (size_t i = 0; i < n && count <= minPointCount; ++i) count += Measured(points[i]);
  }
  if (count <= minPointCount || binOfX.size() != size_t{1} << 16) {
    cells.ClearRow(row); // an invalid profile leaves its cells empty
    return;
  }
  valid = 1;

  // Room for every point; the vectors only ever grow.
  if (framePoints.size() < total) framePoints.resize(total);
  if (frameBins.size() < total) frameBins.resize(total);
  PointRecord* out = framePoints.data();
  uint32_t* outBin = frameBins.data();
  size_t used = 0;
  // Where each message's points start, and whether their bins ascend (a sensor sends its points in X
  // order): then the row is a merge of two runs instead of a sort.
  size_t runStart[3] = {0, 0, 0};
  size_t runs = 0;
  bool ascending = true;
  const int32_t* binOf = binOfX.data() - INT16_MIN;
  for (size_t m = 0; m < frame.size(); ++m) {
    const zObject msg = frame[m].Get();
    if (!msg) continue;
    const zPoint16s* points = TvProfileMsg_Points(msg);
    const uint8_t* intensity = TvProfileMsg_HasIntensity(msg) ? TvProfileMsg_Intensity(msg) : nullptr;
    const size_t n = TvProfileMsg_PointCount(msg);
    const uint8_t first = m == 0 ? 1 : 0;
    if (runs < 3) runStart[runs] = used;
    ++runs;
    int32_t previous = 0;
    for (size_t i = 0; i < n; ++i) {
      const zPoint16s p = points[i];
      if (!Measured(p)) continue;
      const int32_t bin = binOf[p.x];
      if (bin < 0) continue; // outside the bins
      ascending &= bin >= previous;
      previous = bin;
      out[used] = {p.y, intensity ? intensity[i] : uint8_t{0}, first};
      outBin[used] = static_cast<uint32_t>(bin);
      ++used;
    }
  }
  const std::span<const PointRecord> points = std::span(framePoints).first(used);
  const std::span<const uint32_t> bins = std::span(frameBins).first(used);
  if (ascending && runs <= 2) {
    const size_t split = runs == 2 ? runStart[1] : used;
    cells.AssignMergedRow(row, points.first(split), bins.first(split), points.subspan(split), bins.subspan(split));
  } else {
    cells.AssignRow(row, points, bins);
  }
}

} // namespace Nd::Tools

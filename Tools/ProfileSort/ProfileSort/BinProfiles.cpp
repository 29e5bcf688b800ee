// Sorting the points of a frame into the bins of its row.
#include <bit>
#include <TlVision/TlVision.h>

#include "ProfileSortAlgo.h"

namespace Nd::Tools {

namespace {

constexpr int16_t kNull = ProfileSortAlgo::kNullHeight;

// A point record as one 32-bit word: the layout of PointRecord on a little-endian machine.
constexpr bool kWordRecords = std::endian::native == std::endian::little;

// The points of one message that fall into a bin, with their bins, in message order. The bin table
// answers -1 for a null X, so a point is kept when its bin is valid and its Z is not null. Answers the
// points kept; `ascending` is cleared when a kept bin is below the one before it.
template <bool kIntensity>
size_t BinMessage(const zPoint16s* points, const uint8_t* intensity, size_t n, uint8_t first, const int32_t* binOf,
                  PointRecord* out, uint32_t* outBin, bool& ascending) noexcept {
  size_t used = 0;
  int32_t previous = 0;
  bool ordered = true;
  const uint32_t firstBits = static_cast<uint32_t>(first) << 24;
  for (size_t i = 0; i < n; ++i) {
    const zPoint16s p = points[i];
    const int32_t bin = binOf[p.x];
    if (bin < 0 || p.y == kNull) continue;
    ordered &= bin >= previous;
    previous = bin;
    const uint8_t in = kIntensity ? intensity[i] : uint8_t{0};
    if constexpr (kWordRecords) {
      const uint32_t word = static_cast<uint16_t>(p.y) | static_cast<uint32_t>(in) << 16 | firstBits;
      out[used] = std::bit_cast<PointRecord>(word);
    } else {
      out[used] = {p.y, in, first};
    }
    outBin[used] = static_cast<uint32_t>(bin);
    ++used;
  }
  ascending &= ordered;
  return used;
}

// One point's record.
PointRecord Record(int16_t height, uint8_t intensity, uint8_t first) noexcept {
  if constexpr (kWordRecords) {
    const uint32_t word = static_cast<uint16_t>(height) | static_cast<uint32_t>(intensity) << 16 |
                          static_cast<uint32_t>(first) << 24;
    return std::bit_cast<PointRecord>(word);
  } else {
    return {height, intensity, first};
  }
}

// A point with either coordinate null was not measured.
bool Measured(const zPoint16s& p) noexcept { return p.x != kNull && p.y != kNull; }

} // namespace

void ProfileSortAlgo::BinProfiles(Frame frame, zBool& valid) {
  const size_t row = static_cast<size_t>(currentRow);
  valid = 0;
  int64_t count = 0;
  size_t total = 0;
  size_t messages = 0;
  for (const Tl::Object& msg : frame) {
    if (!msg) continue;
    ++messages;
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
  if (rowPoints.size() < total) rowPoints.resize(total);
  rowStarts.resize(static_cast<size_t>(binCount) + 1);
  size_t binned = 0;
  if (messages <= 2 && cells.Bins() == static_cast<size_t>(binCount) && BinSortedFrame(frame, binned)) {
    cells.AssignBinnedRow(row, std::span(rowPoints).first(binned), rowStarts);
    return;
  }

  // Any other frame: every point binned, then the row merged from two runs in bin order or sorted.
  size_t runStart[3] = {0, 0, 0};
  size_t runs = 0;
  size_t used = 0;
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
    PointRecord* out = framePoints.data() + used;
    uint32_t* outBin = frameBins.data() + used;
    used += intensity ? BinMessage<true>(points, intensity, n, first, binOf, out, outBin, ascending)
                      : BinMessage<false>(points, nullptr, n, first, binOf, out, outBin, ascending);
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

bool ProfileSortAlgo::BinSortedFrame(Frame frame, size_t& binned) {
  // The usual frame: one or two messages whose points come in X order. The first message is binned
  // into framePoints and frameBins; the second is binned straight into the row, each of its points
  // after the first message's points of the bins up to its own. Points leave the end of their bin in
  // rowStarts, which a running maximum then turns into the bins' starts. Answers false (and leaves
  // the row to the general way) for points out of X order; else `binned` is the row's point count.
  const int32_t* binOf = binOfX.data() - INT16_MIN;
  const zObject first = frame[0].Get();
  const uint8_t* firstIntensity = TvProfileMsg_HasIntensity(first) ? TvProfileMsg_Intensity(first) : nullptr;
  bool ascending = true;
  const size_t na = firstIntensity
                        ? BinMessage<true>(TvProfileMsg_Points(first), firstIntensity, TvProfileMsg_PointCount(first), 1,
                                           binOf, framePoints.data(), frameBins.data(), ascending)
                        : BinMessage<false>(TvProfileMsg_Points(first), nullptr, TvProfileMsg_PointCount(first), 1,
                                            binOf, framePoints.data(), frameBins.data(), ascending);
  if (!ascending) return false;
  const PointRecord* a = framePoints.data();
  const uint32_t* binA = frameBins.data();
  PointRecord* out = rowPoints.data();
  uint32_t* ends = rowStarts.data();
  std::fill(rowStarts.begin(), rowStarts.end(), 0u);
  size_t ia = 0, n = 0;

  zObject second = nullptr;
  for (size_t m = 1; m < frame.size() && !second; ++m) second = frame[m].Get();
  if (second) {
    const zPoint16s* points = TvProfileMsg_Points(second);
    const uint8_t* intensity = TvProfileMsg_HasIntensity(second) ? TvProfileMsg_Intensity(second) : nullptr;
    const size_t nb = TvProfileMsg_PointCount(second);
    int32_t previous = 0;
    for (size_t i = 0; i < nb; ++i) {
      const zPoint16s p = points[i];
      const int32_t bin = binOf[p.x];
      if (bin < 0 || p.y == kNull) continue;
      if (bin < previous) return false;
      previous = bin;
      // Inside a bin the first message's points come first.
      for (; ia < na && binA[ia] <= static_cast<uint32_t>(bin); ++ia) {
        out[n] = a[ia];
        ends[binA[ia] + 1] = static_cast<uint32_t>(++n);
      }
      out[n] = Record(p.y, intensity ? intensity[i] : uint8_t{0}, 0);
      ends[bin + 1] = static_cast<uint32_t>(++n);
    }
  }
  for (; ia < na; ++ia) {
    out[n] = a[ia];
    ends[binA[ia] + 1] = static_cast<uint32_t>(++n);
  }
  for (size_t b = 1; b < rowStarts.size(); ++b) ends[b] = std::max(ends[b], ends[b - 1]);
  binned = n;
  return true;
}

} // namespace Nd::Tools

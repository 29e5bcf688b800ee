// Sorting the points of a frame into the bins of its row.
#include <algorithm>
#include <bit>
#include <cstring>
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

// A point with either coordinate null was not measured. Tested on the point as one 32-bit word, both
// halves alike (so whatever the byte order): the compiler then vectorises the count without first
// pulling the coordinates apart.
uint32_t Unmeasured(const zPoint16s* p) noexcept {
  static_assert(sizeof(zPoint16s) == sizeof(uint32_t));
  uint32_t word;
  std::memcpy(&word, p, sizeof word);
  constexpr uint32_t kNullHalf = static_cast<uint16_t>(kNull);
  return static_cast<uint32_t>(((word & 0xFFFFu) == kNullHalf) | ((word >> 16) == kNullHalf));
}

} // namespace

bool ProfileSortAlgo::HasEnoughPoints(Frame frame) const noexcept {
  // Counted in blocks whose loop the compiler vectorises, stopping between blocks: a frame of
  // unmeasured points (between parts) is read to its end.
  constexpr size_t kBlock = 64;
  int64_t count = 0;
  for (const Tl::Object& msg : frame) {
    if (!msg) continue;
    const zPoint16s* points = TvProfileMsg_Points(msg.Get());
    const size_t n = TvProfileMsg_PointCount(msg.Get());
    for (size_t i = 0; i < n && count <= minPointCount; i += kBlock) {
      const size_t end = std::min(n, i + kBlock);
      uint32_t unmeasured = 0;
      for (size_t k = i; k < end; ++k) unmeasured += Unmeasured(points + k);
      count += static_cast<int64_t>(end - i) - unmeasured;
    }
  }
  return count > minPointCount;
}

void ProfileSortAlgo::BinProfiles(Frame frame, zBool& valid) {
  const size_t row = static_cast<size_t>(currentRow);
  valid = 0;
  size_t total = 0;
  size_t messages = 0;
  for (const Tl::Object& msg : frame) {
    if (!msg) continue;
    ++messages;
    total += TvProfileMsg_PointCount(msg.Get());
  }
  if (!HasEnoughPoints(frame) || binOfX.size() != size_t{1} << 16) {
    cells.ClearRow(row); // an invalid profile leaves its cells empty
    return;
  }
  valid = 1;

  // The merge writes the row in place, the bins' ends straight into its offsets: only with a table of
  // this row's bins.
  const bool tableFits = binTableBins == binCount && cells.Bins() == static_cast<size_t>(binCount);
  if (messages <= 2 && tableFits) {
    size_t binned = 0;
    if (BinSortedFrame(frame, cells.PrepareRow(row, total), binned)) {
      cells.CommitRow(row, binned);
      return;
    }
  }

  // Room for every point; the vectors only ever grow.
  if (framePoints.size() < total) framePoints.resize(total);
  if (frameBins.size() < total) frameBins.resize(total);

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

namespace {

// The kept points of one message in order, each binned once when the cursor reaches it.
template <bool kIntensity> class MessageCursor {
public:
  static constexpr int32_t kEnd = INT32_MAX; // the bin after the last point: never taken first

  MessageCursor(zObject msg, uint8_t first, const int32_t* binOf) noexcept
      : points_(TvProfileMsg_Points(msg)), intensity_(kIntensity ? TvProfileMsg_Intensity(msg) : nullptr),
        n_(TvProfileMsg_PointCount(msg)), firstBits_(first), binOf_(binOf) {
    bin_ = 0; // the first kept point ascends from here
    Advance();
  }

  int32_t Bin() const noexcept { return bin_; }
  // False once a kept point's bin fell below the one before it.
  bool Ascending() const noexcept { return ascending_; }
  PointRecord Take() noexcept {
    const PointRecord record = Record(points_[i_].y, kIntensity ? intensity_[i_] : uint8_t{0}, firstBits_);
    ++i_;
    Advance();
    return record;
  }

private:
  void Advance() noexcept {
    for (; i_ < n_; ++i_) {
      const zPoint16s p = points_[i_];
      const int32_t bin = binOf_[p.x];
      if (bin < 0 || p.y == kNull) continue;
      ascending_ &= bin >= bin_;
      bin_ = bin;
      return;
    }
    bin_ = kEnd;
  }

  const zPoint16s* points_;
  const uint8_t* intensity_;
  size_t n_;
  uint8_t firstBits_;
  const int32_t* binOf_;
  size_t i_ = 0;
  int32_t bin_ = kEnd;
  bool ascending_ = true;
};

// Merges the kept points of `a` (the first message) and `b` into `out`, the first message's points
// first inside a bin; each point leaves the end of its bin in `ends`. Answers the points placed, or
// -1 for points out of X order.
template <bool kIntensityA, bool kIntensityB>
int64_t MergeMessages(MessageCursor<kIntensityA> a, MessageCursor<kIntensityB> b, PointRecord* out,
                      uint32_t* ends) noexcept {
  uint32_t n = 0;
  for (;;) {
    const int32_t binA = a.Bin(), binB = b.Bin();
    if (binB < binA) {
      out[n] = b.Take();
      ends[binB + 1] = ++n;
    } else if (binA != MessageCursor<kIntensityA>::kEnd) {
      out[n] = a.Take();
      ends[binA + 1] = ++n;
    } else {
      break;
    }
  }
  return a.Ascending() && b.Ascending() ? static_cast<int64_t>(n) : -1;
}

template <bool kIntensityA>
int64_t MergeWith(MessageCursor<kIntensityA> a, zObject second, const int32_t* binOf, PointRecord* out,
                  uint32_t* ends) noexcept {
  if (second && TvProfileMsg_HasIntensity(second))
    return MergeMessages(a, MessageCursor<true>(second, 0, binOf), out, ends);
  // No second message: a cursor over nothing.
  return MergeMessages(a, MessageCursor<false>(second, 0, binOf), out, ends);
}

} // namespace

bool ProfileSortAlgo::BinSortedFrame(Frame frame, CellStore::RowSpace row, size_t& binned) {
  // The usual frame: one or two messages whose points come in X order, merged straight into the row
  // by their bins, each point binned once. Points leave the end of their bin in the row's offsets,
  // which a running maximum then turns into the bins' starts. Answers false (and leaves the row to the
  // general way) for points out of X order; else `binned` is the row's point count.
  const int32_t* binOf = binOfX.data() - INT16_MIN;
  const zObject first = frame[0].Get();
  zObject second = nullptr;
  for (size_t m = 1; m < frame.size() && !second; ++m) second = frame[m].Get();
  const size_t offsets = static_cast<size_t>(binCount) + 1;
  uint32_t* ends = row.offsets;
  std::fill_n(ends, offsets, 0u);
  PointRecord* out = row.points;
  const int64_t n = TvProfileMsg_HasIntensity(first)
                        ? MergeWith(MessageCursor<true>(first, 1, binOf), second, binOf, out, ends)
                        : MergeWith(MessageCursor<false>(first, 1, binOf), second, binOf, out, ends);
  if (n < 0) return false;
  for (size_t b = 1; b < offsets; ++b) ends[b] = std::max(ends[b], ends[b - 1]);
  binned = static_cast<size_t>(n);
  return true;
}

} // namespace Nd::Tools

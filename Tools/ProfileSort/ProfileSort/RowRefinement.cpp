// The later steps of the row pipeline: one point for every bin whose points disagree, removal of
// noise clusters, the rows kept for reprocessing, and the per-bin memory of the part.
#include <algorithm>
#include <cstdlib>

#include "Conversions.h"
#include "ProfileSortAlgo.h"

namespace Nd::Tools {

void ProfileSortAlgo::ResolveMultiEntries(bool enough, std::span<const int16_t> reference, int32_t row) {
  const size_t r = static_cast<size_t>(row);
  const std::span<int16_t> h = heights.Row(r);
  const bool withIntensity = hasIntensity && intensities.Rows() > r && intensities.Cols() == h.size();
  const std::span<uint8_t> in = withIntensity ? intensities.Row(r) : std::span<uint8_t>();
  const size_t bins = std::min(h.size(), binLists.Bins());
  const bool leftToRight = sortDirection == 0;
  const int32_t half = sortBinXSize / 2;
  const int32_t tolerance = derived.sortTol;
  const int32_t mode = preferExposureMode;

  // Most rows leave no bin to this step: a null bin with more than one point.
  const WorkingLists::Raw lists = binLists.Arrays();
  uint32_t open = 0;
  for (size_t b = 0; b < bins; ++b) open |= static_cast<uint32_t>((h[b] == kNullHeight) & (lists.count[b] > 1));
  if (open == 0) return;

  for (size_t i = 0; i < bins; ++i) {
    const size_t b = leftToRight ? i : bins - 1 - i;
    if (h[b] != kNullHeight || lists.count[b] <= 1) continue; // most bins are settled
    const std::span<const PointRecord> items = binLists.Items(b);
    const int32_t pos = static_cast<int32_t>(b);
    // The side not yet resolved may be too thin in this row; the reference row may know it better.
    std::span<const int16_t> source = h;
    if (enough) {
      const NeighbourCounts own = CountNeighbours(h, pos, 0, sortBinXSize);
      if ((leftToRight ? own.right : own.left) < half) {
        const NeighbourCounts ref = CountNeighbours(reference, pos, 0, sortBinXSize);
        if ((leftToRight ? ref.right : ref.left) > half) source = reference;
      }
    }
    const int16_t estimate = EstimateBySortMethod(sortMethod, source, pos, 0, sortBinXSize, fitPoints).height;
    if (estimate == kNullHeight) continue;

    const PointRecord* best = nullptr;
    const PointRecord* preferred = nullptr;
    int32_t bestDiff = INT32_MAX, preferredDiff = INT32_MAX;
    for (const PointRecord& p : items) {
      const int32_t diff = std::abs(static_cast<int32_t>(p.height) - estimate);
      if (diff < bestDiff) {
        bestDiff = diff;
        best = &p;
      }
      const bool isPreferred = (mode == 1 && p.firstMessage) || (mode == 2 && !p.firstMessage);
      if (isPreferred && diff < preferredDiff) {
        preferredDiff = diff;
        preferred = &p;
      }
    }
    if (!best || bestDiff >= tolerance) continue;
    const PointRecord& chosen = preferred && preferredDiff < tolerance ? *preferred : *best;
    if (mode == 0) {
      h[b] = best->height;
      if (withIntensity) in[b] = best->intensity;
    } else {
      h[b] = chosen.height;
      // With the low exposure preferred the intensity stays as the base profile blended it.
      if (withIntensity && mode == 2) in[b] = chosen.intensity;
    }
  }
}

void ProfileSortAlgo::RemoveNoises(bool enough, std::span<const int16_t> reference, int32_t row) {
  if (minPointCountCluster == 0) return;
  const std::span<int16_t> h = heights.Row(static_cast<size_t>(row));
  // Links chain: a cluster that touches two others joins both.
  ClusterProfile(h, derived.clusterXDistance, derived.clusterZDistance, minPointCountCluster, true, clusters);
  const size_t labelCount = clusters.sizes.size();
  const size_t remaining = static_cast<size_t>(
      std::count_if(clusters.sizes.begin(), clusters.sizes.end(), [](uint32_t size) { return size != 0; }));

  if (remaining > 1 && enough) {
    const auto firstRef = std::find_if(reference.begin(), reference.end(), [](int16_t z) { return z != kNullHeight; });
    const auto lastRef = std::find_if(reference.rbegin(), reference.rend(), [](int16_t z) { return z != kNullHeight; });
    if (firstRef != reference.end()) {
      const size_t firstBin = static_cast<size_t>(firstRef - reference.begin());
      const size_t lastBin = reference.size() - 1 - static_cast<size_t>(lastRef - reference.rbegin());
      const int32_t firstHeight = *firstRef, lastHeight = *lastRef;
      const int32_t threshold = RoundSaturate<int32_t>(2.0 / surfaceScale.z);

      // The extent of every cluster.
      clusterFirst.assign(labelCount, UINT32_MAX);
      clusterLast.assign(labelCount, 0);
      // Taken run by run: the labels come in runs along the row, and a cluster's runs in bin order.
      const uint32_t* const labels = clusters.labels.data();
      uint32_t runLabel = 0;
      size_t runFirst = 0;
      const auto closeRun = [&](size_t end) {
        if (runLabel == 0) return;
        clusterFirst[runLabel] = std::min(clusterFirst[runLabel], static_cast<uint32_t>(runFirst));
        clusterLast[runLabel] = static_cast<uint32_t>(end - 1);
      };
      for (size_t b = 0; b < h.size(); ++b) {
        if (labels[b] == runLabel) continue;
        closeRun(b);
        runLabel = labels[b];
        runFirst = b;
      }
      closeRun(h.size());
      // A cluster beside the reference goes only when it lies well above its start (left) or well
      // below its end (right).
      for (size_t label = 1; label < labelCount; ++label) {
        if (clusters.sizes[label] == 0 || clusterFirst[label] == UINT32_MAX) continue;
        const size_t first = clusterFirst[label], last = clusterLast[label];
        const bool leftAbove = last < firstBin && h[last] - firstHeight > threshold;
        const bool rightBelow = !leftAbove && first > lastBin && lastHeight - h[first] > threshold;
        if (!leftAbove && !rightBelow) continue;
        for (size_t b = first; b <= last; ++b) {
          if (clusters.labels[b] != label) continue;
          h[b] = kNullHeight;
          clusters.labels[b] = 0;
        }
        clusters.sizes[label] = 0;
      }
    }
  }
  if (diagnostics) {
    const std::span<int16_t> denoised = Bins16(denoisedRow);
    std::copy_n(h.begin(), std::min(h.size(), denoised.size()), denoised.begin());
  }
}

void ProfileSortAlgo::RefineAreas(int32_t row, int32_t direction) {
  if (startPhase) return;
  const size_t r = static_cast<size_t>(row);
  if (savedRows.Rows() <= r || savedRows.Cols() != heights.Cols()) return;
  const std::span<int16_t> h = heights.Row(r);
  if (direction == 0) {
    if (reprocessArmed) std::copy(h.begin(), h.end(), savedRows.Row(r).begin());
  } else {
    MergeSavedRow(savedRows.Row(r), h, derived.clusterXDistance, derived.clusterZDistance, minPointCountCluster,
                  clusters);
  }
}

void ProfileSortAlgo::UpdateMask(int32_t row, int32_t direction) {
  const std::span<int16_t> h = heights.Row(static_cast<size_t>(row));
  const std::span<int16_t> last = Bins16(lastValid);
  // Two heights differ by at most 65534: a limit beyond that never holds, one below 0 always does.
  // With the difference taken as 16 bits unsigned (the larger less the smaller) the loop works on
  // 16-bit lanes when vectorised.
  const int64_t limit = 2 * static_cast<int64_t>(derived.maskTol);
  const uint16_t below = static_cast<uint16_t>(std::clamp<int64_t>(limit, 0, 65535));
  const uint16_t always = limit < 0 ? 1 : 0;
  const size_t bins = std::min(h.size(), last.size());
  const int16_t* const z = h.data();
  int16_t* const kept = last.data();
  uint16_t jumps = 0;
  for (size_t b = 0; b < bins; ++b) {
    const int16_t now = z[b], before = kept[b];
    const uint16_t diff = static_cast<uint16_t>(std::max(now, before) - std::min(now, before));
    const uint16_t present = now != kNullHeight, known = before != kNullHeight;
    jumps |= static_cast<uint16_t>(present & known & ((diff > below) | always));
    kept[b] = present ? now : before;
  }
  // A jump against the part's last heights marks the row, once whatever the number of bins.
  if (direction == 0 && jumps != 0) {
    if (startPhase) startJumpRow = row;
    else if (endPhase && endJumpRow == IndexRange::InvalidIndex) endJumpRow = row;
  }
  if (diagnostics && direction == 0) {
    const std::span<int16_t> previous = Bins16(previousRow);
    std::copy_n(h.begin(), std::min(h.size(), previous.size()), previous.begin());
  }
}

} // namespace Nd::Tools

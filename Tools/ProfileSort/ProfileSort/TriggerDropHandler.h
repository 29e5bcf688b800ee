// Dropped encoder triggers: detects encoder steps well beyond the nominal one, remembers where and how
// many profiles are missing, and builds the finished surface with null rows in their places.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <vector>

#include "Grid.h"

namespace Nd::Tools {

// The frame at `row` of the surface follows `count` (at least 1) missing profiles.
struct TriggerDrop {
  int32_t row;
  int32_t count;
  friend bool operator==(const TriggerDrop&, const TriggerDrop&) = default;
};

class TriggerDropHandler {
public:
  static constexpr int64_t kNoPreviousEncoder = std::numeric_limits<int64_t>::min();

  // On: starts an empty list of drops; off: drops it. Either way detection restarts.
  void SetEnabled(int flag);
  bool Enabled() const noexcept { return enabled != 0; }
  // A nominal interval of 0 or less switches detection off (one warning at the first frame).
  void SetNominalInterval(int64_t ticks);
  void SetIntervalTolerance(int64_t ticks) noexcept { intervalTolerance = ticks; }

  // Checks the step from the previous frame's encoder value to `encoder` for the frame that takes
  // `row`. Missing profiles that would take the recorded ones beyond `rowCapacity` (the rows the
  // surface buffer holds) are a discontinuity: logged, nothing recorded.
  void DetectDrops(int32_t row, int64_t encoder, int64_t rowCapacity);

  // Rows recorded as missing before row `rows` (the rows that a surface of `rows` rows gets inserted).
  int64_t InsertedRows(size_t rows) const noexcept;
  // When drops were recorded before row `rows`: builds `outHeights` (and `outIntensities` from
  // `intensities`, when both are given and hold the rows) with exactly rows + InsertedRows(rows) rows,
  // the source rows moved down past the null rows of the drops, and answers true. Otherwise answers
  // false and touches nothing. The sources keep their size and contents.
  bool InsertDrops(const Grid<int16_t>& heights, size_t rows, const Grid<uint8_t>* intensities,
                   Grid<int16_t>& outHeights, Grid<uint8_t>* outIntensities) const;
  // Sets the inserted rows of a surface built by InsertDrops from `rows` source rows back to null.
  void ClearInsertedRows(Grid<int16_t>& heights, size_t rows) const noexcept;

  void Reset() noexcept;
  int64_t DropCount() const noexcept { return dropCount; }
  int64_t LastEncoder() const noexcept { return lastEncoder; }
  std::span<const TriggerDrop> Drops() const noexcept { return drops; }

private:
  int32_t enabled = 0;
  int64_t lastEncoder = kNoPreviousEncoder;
  int64_t nominalInterval = 0;
  int64_t intervalTolerance = 0;
  int64_t dropCount = 0;
  std::vector<TriggerDrop> drops; // ascending rows; empty and without storage while off
  bool nominalWarned = false;     // the warning about a nominal interval of 0 or less was given
};

} // namespace Nd::Tools

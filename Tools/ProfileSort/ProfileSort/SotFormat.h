// The byte form of sot recordings: little-endian, no framing. A 10-byte header (u8 version, u8
// messages per frame, u64 surface rows), then one record per profile message: u64 time, i64 encoder,
// f64 offset X, f64 scale X, f64 offset Z, f64 scale Z, u64 point count N, N points (i16 x, i16 z),
// u64 intensity count (N or 0), then the N u8 intensities when the count is N.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>
#include <zApi/zDefs.h>

namespace Nd::Tools::Sot {

inline constexpr uint8_t kFormatVersion = 3;
inline constexpr size_t kHeaderSize = 10;

struct Record {
  uint64_t time = 0;
  int64_t encoder = 0;
  double offsetX = 0, scaleX = 0, offsetZ = 0, scaleZ = 0;
  std::span<const zPoint16s> points;     // x then z counts
  std::span<const uint8_t> intensities; // empty, or one per point
};

// Appends the bytes to `out` (whose capacity is reused).
void AppendHeader(std::vector<uint8_t>& out, uint8_t version, uint8_t messagesPerFrame, uint64_t surfaceRows);
// Throws Tl::Exception(-997) when the record has intensities but not one per point.
void AppendRecord(std::vector<uint8_t>& out, const Record& record);
// Bytes that AppendRecord adds for `points` points, with or without intensities.
constexpr size_t RecordSize(size_t points, bool withIntensities) noexcept {
  return 7 * 8 + points * 4 + 8 + (withIntensities ? points : 0);
}

} // namespace Nd::Tools::Sot

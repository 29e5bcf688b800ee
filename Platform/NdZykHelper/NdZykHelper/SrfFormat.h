// The two surface file formats of our own, "srf" (plain) and "sur" (deflated), written by tlpryx and
// read by the surface decoders.
//
// Both are little-endian:
//   offset  size  field
//   0       4     magic "ZSRF" (srf) or "ZSUR" (sur)
//   4       4     version, 1
//   8       4     width (points per row), > 0
//   12      4     length (rows), > 0
//   16      4     flags: bit 0 set when intensities follow the heights; other bits 0
//   20      24    offset x, y, z (IEEE doubles)
//   44      24    scale x, y, z (IEEE doubles)
//   68      4     srf: 0; sur: the byte count of the deflated payload that follows
//   72      ...   payload: width * length 16-bit signed heights (-32768 no value), row after row, then
//                 width * length 8-bit intensities when flagged; in "sur" this payload is one zlib stream
//   end-4   4     CRC-32 (zlib) of every byte before it
// A file whose sizes do not add up to its length, or whose CRC differs, is refused.
#pragma once
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>
#include <zApi/zDefs.h>

namespace Nd::ZykHelper {

struct SrfImage {
  uint32_t width = 0;
  uint32_t length = 0;
  zPoint3d64f offset{0.0, 0.0, 0.0};
  zPoint3d64f scale{1.0, 1.0, 1.0};
  std::span<const int16_t> heights;     // width * length
  std::span<const uint8_t> intensities; // empty or width * length
};

inline constexpr size_t kSrfHeaderSize = 72;

// Throws std::invalid_argument for an empty surface or arrays of another size.
zAPI std::vector<uint8_t> EncodeSrf(const SrfImage& image, bool deflated);
// The same plain "srf" bytes, handed to `put` in blocks of at most a few hundred kilobytes as they are
// made, so that a surface is never held twice.
zAPI void WriteSrf(const SrfImage& image, const std::function<void(std::span<const uint8_t>)>& put);

} // namespace Nd::ZykHelper

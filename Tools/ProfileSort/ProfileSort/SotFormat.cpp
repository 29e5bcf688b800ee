/*
 * Serializes sot recordings into a growing byte vector: AppendHeader writes the version,
 * messages-per-frame and surface-row fields, and each AppendRecord call adds one profile record
 * after it. Both go through little-endian helpers that push bytes in order, so callers append the
 * header first and then the records.
 */
#include "SotFormat.h"

#include <bit>
#include <Tl/Exception.h>

namespace Nd::Tools::Sot {

namespace {

template <class U> void PutLittle(std::vector<uint8_t>& out, U value) {
  // The shift by 8*i puts the lowest byte first; for example, uint16_t 0x1234 is written as 0x34,
  // 0x12.
  for (size_t i = 0; i < sizeof(U); ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutU64(std::vector<uint8_t>& out, uint64_t v) { PutLittle<uint64_t>(out, v); }
// bit_cast keeps the double's exact bit pattern, so it is written as its raw 8 bytes.
void PutF64(std::vector<uint8_t>& out, double v) { PutLittle<uint64_t>(out, std::bit_cast<uint64_t>(v)); }

} // namespace

void AppendHeader(std::vector<uint8_t>& out, uint8_t version, uint8_t messagesPerFrame, uint64_t surfaceRows) {
  out.push_back(version);
  out.push_back(messagesPerFrame);
  PutU64(out, surfaceRows);
}

void AppendRecord(std::vector<uint8_t>& out, const Record& record) {
  const size_t n = record.points.size();
  // The check throws before anything is appended, so `out` stays unchanged when intensities are
  // present but their count differs from the point count.
  if (!record.intensities.empty() && record.intensities.size() != n)
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::Sot::AppendRecord");
  out.reserve(out.size() + RecordSize(n, !record.intensities.empty()));
  PutU64(out, record.time);
  PutU64(out, static_cast<uint64_t>(record.encoder));
  PutF64(out, record.offsetX);
  PutF64(out, record.scaleX);
  PutF64(out, record.offsetZ);
  PutF64(out, record.scaleZ);
  PutU64(out, n);
  for (const zPoint16s& p : record.points) {
    // Casting int16 to uint16 keeps the two's-complement bits, so -1 is written as 0xFF 0xFF.
    PutLittle<uint16_t>(out, static_cast<uint16_t>(p.x));
    PutLittle<uint16_t>(out, static_cast<uint16_t>(p.y));
  }
  // This writes 0 or n, which matches the number of intensity bytes inserted next.
  PutU64(out, record.intensities.size());
  out.insert(out.end(), record.intensities.begin(), record.intensities.end());
}

} // namespace Nd::Tools::Sot

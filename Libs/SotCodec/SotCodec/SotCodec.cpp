/*
 * Writes and reads the sot recording format. A file is a header (version byte, messages-per-frame
 * byte, 64-bit surface row count) followed by frames of messagesPerFrame records each. A record
 * holds six 8-byte fields (time, encoder, offsetX, scaleX, offsetZ, scaleZ) and a point count,
 * then 16-bit x/y points, then an intensity count and one byte per intensity, with all integers
 * little-endian. Reader checks the header in its constructor, and NextFrame is then called until
 * it returns false. Every length is checked against the bytes left before anything is read or
 * allocated, and any failure throws a FormatError that carries the byte offset.
 */
#include "SotCodec.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <limits>
#include <Tl/Exception.h>

namespace Nd::Tools::Sot {

namespace {

// Writes the low byte first whatever the host byte order is; U must be unsigned so that the shifts
// are well defined.
template <class U> void PutLittle(std::vector<uint8_t>& out, U value) {
  for (size_t i = 0; i < sizeof(U); ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutU64(std::vector<uint8_t>& out, uint64_t v) { PutLittle<uint64_t>(out, v); }
// A double is stored as its 64-bit object pattern, little-endian like the integers.
void PutF64(std::vector<uint8_t>& out, double v) { PutLittle<uint64_t>(out, std::bit_cast<uint64_t>(v)); }

// Builds the value from p[7] down to p[0], so p[0] becomes the lowest byte: bytes 01 00 00 00 00
// 00 00 00 give 1.
uint64_t U64At(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

// Only where points are not read straight into place.
[[maybe_unused]] int16_t I16At(const uint8_t* p) {
  // Reads two bytes low first as two's complement: FF FF gives 0xFFFF, which is -1.
  return static_cast<int16_t>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
}

// A little-endian machine holds points as the file stores them (x, then y, 16 bits each): they are
// read straight into place, without a pass of their own.
constexpr bool kPointsAsStored = std::endian::native == std::endian::little && sizeof(zPoint16s) == 4 &&
                                 offsetof(zPoint16s, x) == 0 && offsetof(zPoint16s, y) == 2;

} // namespace

// No check is made here, whereas Reader accepts only kFormatVersion and 1 or 2 messages per frame.
void AppendHeader(std::vector<uint8_t>& out, uint8_t version, uint8_t messagesPerFrame, uint64_t surfaceRows) {
  out.push_back(version);
  out.push_back(messagesPerFrame);
  PutU64(out, surfaceRows);
}

// A mismatched intensity count throws zERROR_PARAMETER before any byte is appended, so out is left
// as it was.
void AppendRecord(std::vector<uint8_t>& out, const Record& record) {
  const size_t n = record.points.size();
  if (!record.intensities.empty() && record.intensities.size() != n)
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::Sot::AppendRecord");
  // Grown geometrically: a whole recording appended record by record must not copy itself each time.
  const size_t needed = out.size() + RecordSize(n, !record.intensities.empty());
  // With a capacity of 1000 and 1100 bytes needed, 2000 bytes are reserved, so repeated appends
  // copy the buffer only a logarithmic number of times.
  if (needed > out.capacity()) out.reserve(std::max(needed, out.capacity() * 2));
  PutU64(out, record.time);
  PutU64(out, static_cast<uint64_t>(record.encoder));
  PutF64(out, record.offsetX);
  PutF64(out, record.scaleX);
  PutF64(out, record.offsetZ);
  PutF64(out, record.scaleZ);
  // The point count follows the six fixed fields, at byte 48 of the record, where ReadRecord looks
  // for it.
  PutU64(out, n);
  // Each point is written as x and then y, each as 16-bit two's complement with the low byte
  // first.
  for (const zPoint16s& p : record.points) {
    PutLittle<uint16_t>(out, static_cast<uint16_t>(p.x));
    PutLittle<uint16_t>(out, static_cast<uint16_t>(p.y));
  }
  // The count is 0 or the point count, followed by one byte per intensity.
  PutU64(out, record.intensities.size());
  out.insert(out.end(), record.intensities.begin(), record.intensities.end());
}

// The offset is added to the message text and is also kept in offset_.
FormatError::FormatError(uint64_t offset, const std::string& what)
    : std::runtime_error(what + " at byte offset " + std::to_string(offset)), offset_(offset) {}

// size is the number of bytes the stream can deliver from here, and every read is checked against
// it. A bad version is reported at offset 0 and a bad messages-per-frame value at offset 1, their
// positions in the header.
Reader::Reader(std::istream& in, uint64_t size) : in_(in), size_(size) {
  uint8_t header[kHeaderSize];
  Read(header, sizeof header, {"sot header", kNoMessage});
  header_.version = header[0];
  if (header_.version != kFormatVersion)
    Fail(0, "unsupported sot format version " + std::to_string(header_.version) + " (expected " +
                std::to_string(kFormatVersion) + ")");
  header_.messagesPerFrame = header[1];
  if (header_.messagesPerFrame != 1 && header_.messagesPerFrame != 2)
    Fail(1, "messages per frame is " + std::to_string(header_.messagesPerFrame) + " (expected 1 or 2)");
  header_.surfaceRows = U64At(&header[2]);
}

void Reader::Fail(uint64_t offset, const std::string& what) const { throw FormatError(offset, what); }

// Parts outside any message, such as the header, are named without a frame and message number.
std::string Reader::Describe(const Part& part) const {
  if (part.message == kNoMessage) return part.name;
  return std::string(part.name) + " (frame " + std::to_string(frame_) + ", message " + std::to_string(part.message) +
         ")";
}

// The check compares against size_ - offset_ rather than offset_ + size, so a huge size cannot
// overflow; offset_ never passes size_, because Read only advances after this check.
void Reader::Require(uint64_t size, const Part& part) const {
  if (size > size_ - offset_)
    Fail(offset_, "truncated " + Describe(part) + " (" + std::to_string(size) + " bytes needed, " +
                      std::to_string(size_ - offset_) + " left)");
}

// A zero-size read does not touch the stream. On failure the error names the offset where the read
// began, and offset_ moves forward only after a successful read.
void Reader::Read(void* target, uint64_t size, const Part& part) {
  Require(size, part);
  if (size != 0 && !in_.read(static_cast<char*>(target), static_cast<std::streamsize>(size)))
    Fail(offset_, "cannot read " + Describe(part));
  offset_ += size;
}

// Reading ends only when the offset is exactly at the end. A partly written frame throws
// FormatError instead of returning false. frame_ counts completed frames, so errors name the
// 0-based frame being read.
bool Reader::NextFrame(std::vector<RecordData>& frame) {
  if (offset_ == size_) return false;
  frame.resize(header_.messagesPerFrame);
  for (size_t i = 0; i < frame.size(); ++i) ReadRecord(i, frame[i]);
  ++frame_;
  return true;
}

// The numeric fields are decoded from the fixed buffer only after the points and intensities have
// been read and checked.
void Reader::ReadRecord(size_t index, RecordData& record) {
  const auto where = [&] { return "frame " + std::to_string(frame_) + ", message " + std::to_string(index); };
  const uint64_t start = offset_;
  uint8_t fixed[kRecordFixedSize];
  Read(fixed, sizeof fixed, {"record", index});
  // The point count sits after the six 8-byte fields.
  const uint64_t count = U64At(&fixed[48]);
  // Checked against what is left before anything is allocated for it.
  if (count > (size_ - offset_) / 4)
    Fail(start + 48, "point count " + std::to_string(count) + " of " + where() + " runs past the end of the file");
  // A 32-bit machine cannot hold every count a large file can carry.
  if (count > std::numeric_limits<size_t>::max() / 4)
    Fail(start + 48, "point count " + std::to_string(count) + " of " + where() + " is too large to hold");
  // Each point takes 4 bytes, so with 100 bytes left at most 25 points pass the check above;
  // dividing instead of multiplying count by 4 avoids overflow.
  record.points.resize(static_cast<size_t>(count));
  // Where points are laid out as stored, they are read straight into the vector; otherwise they go
  // through buffer_, which is reused across records, and are then converted one by one.
  if constexpr (kPointsAsStored) {
    Read(record.points.data(), uint64_t{record.points.size()} * 4, {"points", index});
  } else {
    buffer_.resize(static_cast<size_t>(count) * 4);
    Read(buffer_.data(), buffer_.size(), {"points", index});
    for (size_t i = 0; i < record.points.size(); ++i)
      record.points[i] = {I16At(&buffer_[i * 4]), I16At(&buffer_[i * 4 + 2])};
  }
  // The position of the intensity count is kept so that a bad count is reported where it starts.
  const uint64_t intensityOffset = offset_;
  uint8_t countBytes[8];
  Read(countBytes, sizeof countBytes, {"intensity count", index});
  const uint64_t intensityCount = U64At(countBytes);
  if (intensityCount != 0 && intensityCount != count)
    Fail(intensityOffset, "intensity count " + std::to_string(intensityCount) + " of " + where() +
                              " is neither 0 nor the point count " + std::to_string(count));
  record.intensities.resize(static_cast<size_t>(intensityCount));
  // One byte per intensity is read into place; a count of 0 reads nothing.
  Read(record.intensities.data(), intensityCount, {"intensities", index});

  record.time = U64At(&fixed[0]);
  record.encoder = static_cast<int64_t>(U64At(&fixed[8]));
  record.offsetX = std::bit_cast<double>(U64At(&fixed[16]));
  record.scaleX = std::bit_cast<double>(U64At(&fixed[24]));
  record.offsetZ = std::bit_cast<double>(U64At(&fixed[32]));
  record.scaleZ = std::bit_cast<double>(U64At(&fixed[40]));
}

} // namespace Nd::Tools::Sot

// The byte form of sot recordings, the raw profiles the profile sort tool records and the host
// replays. Little-endian, no framing:
//   header (10 bytes):  u8 format version (3), u8 messages per frame (1 or 2), u64 surface rows
//   then per profile message, frame after frame:
//     u64 time, i64 encoder, f64 offset X, f64 scale X, f64 offset Z, f64 scale Z,
//     u64 point count N, N points (i16 x count, i16 z count),
//     u64 intensity count (N or 0), then the N u8 intensities when the count is N.
// The recorder, the host's replay source and the scan simulator all write and read it through here.
#pragma once
#include <cstddef>
#include <cstdint>
#include <istream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>
#include <zApi/zDefs.h>

namespace Nd::Tools::Sot {

inline constexpr uint8_t kFormatVersion = 3;
inline constexpr size_t kHeaderSize = 10;
inline constexpr size_t kRecordFixedSize = 7 * 8; // time, encoder, four doubles, point count

struct Header {
  uint8_t version = kFormatVersion;
  uint8_t messagesPerFrame = 1;
  uint64_t surfaceRows = 0;
};

// One profile message as written: views of its points and intensities.
struct Record {
  uint64_t time = 0;
  int64_t encoder = 0;
  double offsetX = 0, scaleX = 0, offsetZ = 0, scaleZ = 0;
  std::span<const zPoint16s> points;     // x then z counts
  std::span<const uint8_t> intensities; // empty, or one per point
};

// One profile message as read, owning its points and intensities.
struct RecordData {
  uint64_t time = 0;
  int64_t encoder = 0;
  double offsetX = 0, scaleX = 0, offsetZ = 0, scaleZ = 0;
  std::vector<zPoint16s> points;
  std::vector<uint8_t> intensities; // empty, or one per point

  Record View() const { return {time, encoder, offsetX, scaleX, offsetZ, scaleZ, points, intensities}; }
};

// Bytes that AppendRecord adds for `points` points, with or without intensities.
constexpr size_t RecordSize(size_t points, bool withIntensities) noexcept {
  return kRecordFixedSize + points * 4 + 8 + (withIntensities ? points : 0);
}

// Appends the bytes to `out` (whose capacity is reused).
void AppendHeader(std::vector<uint8_t>& out, uint8_t version, uint8_t messagesPerFrame, uint64_t surfaceRows);
// Throws Tl::Exception(-997) when the record has intensities but not one per point.
void AppendRecord(std::vector<uint8_t>& out, const Record& record);

// A recording that cannot be read: what is wrong, "at byte offset N" from the recording's start.
class FormatError : public std::runtime_error {
public:
  FormatError(uint64_t offset, const std::string& what);
  uint64_t Offset() const noexcept { return offset_; }

private:
  uint64_t offset_;
};

// Reads a recording frame by frame, so that a damaged one still gives the frames before the damage.
// Nothing is allocated for a count before the bytes it needs are known to be there.
class Reader {
public:
  // `in` holds the recording's `size` bytes from its current position. Reads and checks the header.
  Reader(std::istream& in, uint64_t size);

  const Header& FileHeader() const noexcept { return header_; }
  // Fills `frame` with the next frame's records, as many as the header says, reusing their storage;
  // false (and `frame` untouched) at the end of the recording. FormatError when it is cut short or
  // malformed.
  bool NextFrame(std::vector<RecordData>& frame);

private:
  // What is read, named in a failure only: a recording has millions of records.
  struct Part {
    const char* name;
    size_t message; // within the current frame; kNoMessage for the header
  };
  static constexpr size_t kNoMessage = static_cast<size_t>(-1);
  std::string Describe(const Part& part) const;
  [[noreturn]] void Fail(uint64_t offset, const std::string& what) const;
  void Require(uint64_t size, const Part& part) const;
  void Read(void* target, uint64_t size, const Part& part);
  void ReadRecord(size_t index, RecordData& record);

  std::istream& in_;
  uint64_t size_;
  uint64_t offset_ = 0; // of the next byte to read
  uint64_t frame_ = 0;  // frames read so far
  Header header_;
  std::vector<uint8_t> buffer_;
};

} // namespace Nd::Tools::Sot

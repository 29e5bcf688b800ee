// The sot codec: what the writer writes, the reader gives back field for field and bit for bit; a
// record the writer cannot write is refused; cut or malformed bytes are refused naming the offset.
#include <bit>
#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <SotCodec/SotCodec.h>

namespace {

using namespace Nd::Tools::Sot;

// Copies the bytes into a binary stream; the Reader is then given `bytes.size()` as the
// recording's size, so the stream and the size agree.
std::istringstream Stream(const std::vector<uint8_t>& bytes) {
  return std::istringstream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
}

// Writes two frames and reads them back; every field must match exactly, including the doubles'
// bit patterns and empty point and intensity spans.
TEST(SotCodec, WrittenFramesReadBackBitForBit) {
  const zPoint16s points[] = {{-32768, -32768}, {100, -200}, {32767, 32767}, {-5, 3}};
  const uint8_t intensities[] = {0, 17, 255, 3};
  // NaN never equals itself, so this value can only be checked by its bit pattern, as the loop
  // over the doubles does.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Two messages per frame: extreme values, then a message with no points and no intensities.
  const std::vector<std::vector<Record>> frames = {
      {{UINT64_MAX, INT64_MIN, -0.0, 1e-300, nan, 0.0015, points, intensities}, {5, 7, 0, 1, 0, 1, {}, {}}},
      {{0, INT64_MAX, 4.5, 0.02, -12.25, 0.001, std::span(points, 1), {}}, {1, -1, 0, 1, 0, 1, points, intensities}},
  };
  std::vector<uint8_t> bytes;
  // Two messages per frame matches the two records in each inner vector; NextFrame hands back as
  // many records as the header says.
  AppendHeader(bytes, kFormatVersion, 2, 13000);
  for (const auto& frame : frames)
    for (const Record& record : frame) AppendRecord(bytes, record);
  // Worked size: 10 header + RecordSize(4, true) = 56+16+8+4 = 84, + RecordSize(0, false) = 64, +
  // RecordSize(1, false) = 68, + 84, giving 310 bytes.
  EXPECT_EQ(bytes.size(), kHeaderSize + RecordSize(4, true) + RecordSize(0, false) + RecordSize(1, false) +
                              RecordSize(4, true));

  auto in = Stream(bytes);
  Reader reader(in, bytes.size());
  EXPECT_EQ(reader.FileHeader().version, kFormatVersion);
  EXPECT_EQ(reader.FileHeader().messagesPerFrame, 2);
  EXPECT_EQ(reader.FileHeader().surfaceRows, 13000u);
  // One vector is reused for every frame, which checks that NextFrame fully overwrites the records
  // left by the previous frame.
  std::vector<RecordData> read;
  for (const auto& frame : frames) {
    ASSERT_TRUE(reader.NextFrame(read));
    ASSERT_EQ(read.size(), frame.size());
    for (size_t m = 0; m < frame.size(); ++m) {
      SCOPED_TRACE(m);
      const Record& want = frame[m];
      const RecordData& got = read[m];
      EXPECT_EQ(got.time, want.time);
      EXPECT_EQ(got.encoder, want.encoder);
      // Compared as 64-bit patterns, so -0.0 is told apart from 0.0 and the NaN matches itself.
      for (auto [a, b] : {std::pair{got.offsetX, want.offsetX}, {got.scaleX, want.scaleX},
                          {got.offsetZ, want.offsetZ}, {got.scaleZ, want.scaleZ}})
        EXPECT_EQ(std::bit_cast<uint64_t>(a), std::bit_cast<uint64_t>(b));
      ASSERT_EQ(got.points.size(), want.points.size());
      for (size_t i = 0; i < got.points.size(); ++i) {
        EXPECT_EQ(got.points[i].x, want.points[i].x) << i;
        // The format's z count is held in the member `y`.
        EXPECT_EQ(got.points[i].y, want.points[i].y) << i;
      }
      // A span written empty must read back as an empty vector, not as one byte per point.
      EXPECT_EQ(got.intensities, std::vector<uint8_t>(want.intensities.begin(), want.intensities.end()));
    }
  }
  // Once every byte has been read, NextFrame reports the end instead of throwing.
  EXPECT_FALSE(reader.NextFrame(read));
}

// A whole recording appended record by record: the buffer grows geometrically, so it is copied a few
// dozen times at most rather than once a record.
TEST(SotCodec, AppendingRecordsGrowsTheBufferGeometrically) {
  const std::vector<zPoint16s> points(1100, zPoint16s{3, 4});
  const std::vector<uint8_t> intensities(1100, 7);
  std::vector<uint8_t> bytes;
  AppendHeader(bytes, kFormatVersion, 1, 0);
  int grown = 0;
  for (int i = 0; i < 500; ++i) {
    const size_t capacity = bytes.capacity();
    AppendRecord(bytes, {1, 2, 0, 1, 0, 1, points, intensities});
    // Each capacity change is one reallocation; 500 records of RecordSize(1100, true) = 5564 bytes
    // total about 2.8 MB, which doubling reaches in about ten steps, so 40 allows any geometric
    // factor but not one reallocation per record.
    if (bytes.capacity() != capacity) ++grown;
  }
  EXPECT_EQ(bytes.size(), kHeaderSize + 500 * RecordSize(1100, true));
  EXPECT_LE(grown, 40);
}

TEST(SotCodec, RecordWithIntensitiesNotOnePerPointIsRefused) {
  const zPoint16s points[] = {{1, 2}, {3, 4}};
  const uint8_t intensities[] = {9};
  std::vector<uint8_t> bytes;
  // One intensity for two points is neither none nor one per point.
  const auto error = Tl::Testing::CatchTlException([&] { AppendRecord(bytes, {1, 2, 0, 1, 0, 1, points, intensities}); });
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->Status(), zERROR_PARAMETER);
  EXPECT_EQ(error->Origin(), "Nd::Tools::Sot::AppendRecord");
  // The refusal comes before any byte is appended.
  EXPECT_TRUE(bytes.empty());
}

// The intact recording has 82 bytes: the 10-byte header and RecordSize(2, false) = 72. Each case
// truncates or patches it and expects the refusal at a given offset.
TEST(SotCodec, DamagedBytesAreRefusedAtTheirOffset) {
  const zPoint16s points[] = {{1, 2}, {3, 4}};
  std::vector<uint8_t> whole;
  AppendHeader(whole, kFormatVersion, 1, 0);
  AppendRecord(whole, {1, 2, 0, 1, 0, 1, points, {}});
  struct Case {
    const char* name;
    size_t keep;
    size_t patchAt;
    uint8_t patch;
    uint64_t offset;  // of the refusal
    const char* says; // where in the recording
  };
  // Record offsets: time 0, encoder 8, the four doubles 16 to 40, point count 48, points from 56,
  // intensity count 64. Setting byte 7 of the point count, its most significant byte, makes the
  // count far larger than the remaining bytes. The intensity count becomes 1 for 2 points. A cut
  // record is refused at its start, offset 10, because the 56 fixed bytes are checked before any
  // is read.
  const Case cases[] = {
      {"empty", 0, SIZE_MAX, 0, 0, "truncated sot header"},
      {"version 2", whole.size(), 0, 2, 0, "version 2"},
      {"no messages per frame", whole.size(), 1, 0, 1, "messages per frame is 0"},
      {"record cut", kHeaderSize + 10, SIZE_MAX, 0, kHeaderSize, "truncated record (frame 0, message 0)"},
      {"point count past the end", whole.size(), kHeaderSize + 48 + 7, 0x40, kHeaderSize + 48,
       "of frame 0, message 0 runs past"},
      {"intensity count 1 of 2", whole.size(), kHeaderSize + 56 + 8, 1, kHeaderSize + 56 + 8,
       "of frame 0, message 0 is neither"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(c.keep));
    // A `patchAt` of SIZE_MAX means the bytes are only truncated.
    if (c.patchAt != SIZE_MAX) bytes[c.patchAt] = c.patch;
    auto in = Stream(bytes);
    try {
      Reader reader(in, bytes.size());
      std::vector<RecordData> frame;
      // Reads to the end; a case that never throws falls through to the failure below.
      while (reader.NextFrame(frame)) {
      }
      ADD_FAILURE() << "no FormatError";
    } catch (const FormatError& e) {
      EXPECT_EQ(e.Offset(), c.offset) << e.what();
      // The message must carry the same offset as Offset().
      EXPECT_NE(std::string(e.what()).find("at byte offset " + std::to_string(c.offset)), std::string::npos);
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
    }
  }
}

} // namespace

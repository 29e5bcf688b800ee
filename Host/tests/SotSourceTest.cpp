// The sot reader refills the messages of an earlier frame in place, but only those that nothing
// else holds and that have the next frame's shape: a message a tool kept is never overwritten.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <SotCodec/SotCodec.h>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>
#include <zApi/zObject.h>

#include <host/HostTestSupport.h>
#include "SotSource.h"

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;

namespace {

namespace Sot = Nd::Tools::Sot;

// Frame f, message m: `points` points whose x is f * 100 + m, with intensities when asked.
struct RecordShape {
  size_t points;
  bool intensities;
};

fs::path WriteRecording(const TempDir& dir, const std::vector<std::vector<RecordShape>>& frames) {
  std::vector<uint8_t> bytes;
  Sot::AppendHeader(bytes, Sot::kFormatVersion, static_cast<uint8_t>(frames.front().size()), 13000);
  for (size_t f = 0; f < frames.size(); ++f)
    for (size_t m = 0; m < frames[f].size(); ++m) {
      const auto x = static_cast<int16_t>(f * 100 + m);
      const std::vector<zPoint16s> points(frames[f][m].points, zPoint16s{x, 7});
      const size_t intensityCount = frames[f][m].intensities ? frames[f][m].points : 0;
      const std::vector<uint8_t> intensities(intensityCount, static_cast<uint8_t>(f));
      Sot::AppendRecord(bytes, {1000 + f, static_cast<int64_t>(f), 0.5, 0.02, -1.0, 0.001, points, intensities});
    }
  const fs::path file = dir / "rec.sot";
  WriteText(file, std::string(bytes.begin(), bytes.end()));
  return file;
}

// The message holds frame f's message m, as a fresh message would.
void ExpectFrame(zObject msg, size_t f, size_t m, RecordShape shape) {
  ASSERT_TRUE(TvProfileMsg_Is(msg));
  ASSERT_EQ(TvProfileMsg_PointCount(msg), shape.points);
  for (size_t i = 0; i < shape.points; ++i) {
    EXPECT_EQ(TvProfileMsg_Points(msg)[i].x, static_cast<int16_t>(f * 100 + m));
  }
  ASSERT_EQ(TvProfileMsg_HasIntensity(msg) != 0, shape.intensities);
  if (shape.intensities) {
    EXPECT_EQ(TvProfileMsg_Intensity(msg)[0], f);
  }
  const TvStamp* stamp = TvDataMsg_Stamp(msg);
  EXPECT_EQ(stamp->time, 1000 + f);
  EXPECT_EQ(stamp->encoder, static_cast<int64_t>(f));
  EXPECT_EQ(stamp->frameIndex, 0u);
  EXPECT_EQ(stamp->status, 0u);
  EXPECT_FALSE(TvDataMsg_HasBoundingBox(msg));
  const zPoint3d64f offset = TvProfileMsg_Offset(msg);
  const zPoint3d64f scale = TvProfileMsg_Scale(msg);
  EXPECT_EQ(offset.x, 0.5);
  EXPECT_EQ(offset.y, 0.0);
  EXPECT_EQ(offset.z, -1.0);
  EXPECT_EQ(scale.x, 0.02);
  EXPECT_EQ(scale.y, 1.0);
  EXPECT_EQ(scale.z, 0.001);
}

} // namespace

TEST(TlPryx_SotReader, RefillsOnlyMessagesNobodyElseHoldsAndOfTheSameShape) {
  TempDir dir;
  const RecordShape wide{6, true}, narrow{3, true}, bare{6, false};
  // Frame 1 keeps the shapes of frame 0; frame 2 changes the point count of message 0 and drops the
  // intensities of message 1.
  const std::vector<std::vector<RecordShape>> frames = {{wide, wide}, {wide, wide}, {narrow, bare}, {narrow, bare}};
  SotReader reader(WriteRecording(dir, frames));
  std::vector<Tl::Object> messages;

  ASSERT_TRUE(reader.Next(messages, nullptr));
  const zObject first0 = messages[0].Get();
  const zObject first1 = messages[1].Get();
  const Tl::Object kept = messages[0]; // a tool keeps message 0
  TvStamp changed = *TvDataMsg_Stamp(first1); // and changes message 1
  changed.frameIndex = 9;
  changed.status = 3;
  ASSERT_EQ(TvDataMsg_SetStamp(first1, &changed), zOK);
  ASSERT_EQ(TvProfileMsg_SetOffset(first1, zPoint3d64f{9, 9, 9}), zOK);
  ASSERT_EQ(TvProfileMsg_SetScale(first1, zPoint3d64f{9, 9, 9}), zOK);

  ASSERT_TRUE(reader.Next(messages, nullptr));
  EXPECT_NE(messages[0].Get(), first0) << "a message someone else holds is not refilled";
  ExpectFrame(kept.Get(), 0, 0, wide);
  EXPECT_EQ(messages[1].Get(), first1) << "a message only the reader's caller holds is refilled";
  for (size_t m = 0; m < 2; ++m) ExpectFrame(messages[m].Get(), 1, m, wide);

  // Other point count (and a bounding box), no intensities now: made anew, as the checks show.
  const zRect3d64f box{};
  ASSERT_EQ(TvDataMsg_SetBoundingBox(messages[0].Get(), &box), zOK);
  ASSERT_TRUE(reader.Next(messages, nullptr));
  ExpectFrame(messages[0].Get(), 2, 0, narrow);
  ExpectFrame(messages[1].Get(), 2, 1, bare);

  ASSERT_TRUE(reader.Next(messages, nullptr));
  for (size_t m = 0; m < 2; ++m) ExpectFrame(messages[m].Get(), 3, m, frames[3][m]);
  EXPECT_EQ(reader.ShareRead(), 1.0);
  EXPECT_FALSE(reader.Next(messages, nullptr));
  EXPECT_TRUE(messages.empty());
}

// Small and large recordings (a large one is opened for its frames on the reading thread) give the
// same frames and the same refusals: a bad header where the reader is made, a cut frame where it
// is reached.
TEST(TlPryx_SotReader, SmallAndLargeFilesReadAndFailAlike) {
  for (size_t frameCount : {size_t{3}, size_t{40}}) { // about 2 KiB and 140 KiB
    SCOPED_TRACE(frameCount);
    const RecordShape shape{400, true};
    const std::vector<std::vector<RecordShape>> frames(frameCount, {shape, shape});
    TempDir dir;
    const fs::path file = WriteRecording(dir, frames);
    const std::string whole = ReadText(file);
    {
      SotReader reader(file);
      EXPECT_EQ(reader.MessagesPerFrame(), 2u);
      EXPECT_EQ(reader.SurfaceRows(), 13000u);
      std::vector<Tl::Object> messages;
      for (size_t f = 0; f < frameCount; ++f) {
        ASSERT_TRUE(reader.Next(messages, nullptr));
        ExpectFrame(messages[1].Get(), f, 1, shape);
      }
      EXPECT_FALSE(reader.Next(messages, nullptr));
    }
    std::string damaged = whole;
    damaged[0] = '\x04'; // unknown version
    WriteText(file, damaged);
    EXPECT_THAT(HostErrorText([&] { SotReader reader(file); }),
                testing::HasSubstr("version 4 (expected 3) at byte offset 0"));

    const size_t record = Sot::RecordSize(400, true);
    WriteText(file, whole.substr(0, 10 + 2 * record + 100)); // cut in the second frame's point count
    SotReader reader(file);
    std::vector<Tl::Object> messages;
    ASSERT_TRUE(reader.Next(messages, nullptr));
    const std::string at = std::to_string(10 + 2 * record + 48); // the point count's place
    EXPECT_THAT(HostErrorText([&] { reader.Next(messages, nullptr); }),
                testing::HasSubstr("runs past the end of the file at byte offset " + at));
  }
}

// Recordings written by the recorder, replayed by the host's "sot" input source.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <TlVision/TlVision.h>
#include <zApiTest/TempDriveRoot.h>

#include "FrameWriter.h"
#include "HostError.h"
#include "InputSource.h"
#include "ProfileFixtures.h"
#include <SotCodec/SotCodec.h>
#include "SotSource.h"

namespace fs = std::filesystem;

namespace {

using namespace ProfileSortTesting;

// The folder given to the recorder; Record lists its native path and expects exactly one finished
// file there.
constexpr const char* kFolder = "C:/rec";

// Three frames whose first message holds the int16 extremes -32768 and 32767 and intensity 255,
// with the last point, last intensity, time (plus 1024 per frame) and encoder (plus 30) changed by
// the frame index so no two frames match.
std::vector<std::vector<MessageSpec>> Recording(size_t messagesPerFrame) {
  std::vector<std::vector<MessageSpec>> frames;
  for (int f = 0; f < 3; ++f) {
    std::vector<MessageSpec> frame;
    frame.push_back({1000000000000ull + static_cast<uint64_t>(f) * 1024, -123456789 + f * 30,
                     {4.5, 0, -12.25}, {0.02, 0, 0.0015},
                     {{-32768, -32768}, {100, -200}, {32767, 32767}, {-5, static_cast<int16_t>(f)}},
                     {0, 17, 255, static_cast<uint8_t>(f)}});
    // Any value other than 2 gives one message per frame.
    if (messagesPerFrame == 2) frame.push_back({5, 7, {0, 0, 0}, {1, 0, 1}, {}, {}}); // no points, no intensities
    frames.push_back(frame);
  }
  return frames;
}

// Records the frames with the recorder and answers the native path of the finished file.
fs::path Record(const zApiTest::TempDriveRoot& drives, const std::vector<std::vector<MessageSpec>>& frames) {
  Tl::Testing::LogCapture quiet;
  Nd::Tools::FrameWriter writer;
  int32_t recording = 1;
  writer.CreateFolder(recording, kFolder);
  // The message count per frame is taken from the first frame only, so every frame handed to Write
  // must carry that many messages.
  writer.CreateNewFile(kFolder, 13000, static_cast<uint8_t>(frames.front().size()));
  for (const auto& specs : frames) {
    std::vector<Tl::Object> frame;
    for (const auto& spec : specs) frame.push_back(MakeProfileMessage(spec));
    writer.Write(frame);
  }
  // The file is listed only after Finish; if the folder does not hold exactly one file, this
  // throws instead of guessing which recording to replay.
  writer.Finish();
  const auto files = ListFiles(drives.Native(kFolder));
  if (files.size() != 1) throw std::runtime_error("expected one recording");
  return fs::path(drives.Native(kFolder)) / files[0];
}

std::unique_ptr<TlPryx::InputSource> Source(const fs::path& file) {
  // The context's folder is the recording's parent, so the "file" member names the file alone;
  // "input 'Input'" is the prefix every HostError message from the source must start with.
  const TlPryx::SourceContext context{file.parent_path(), nullptr, nullptr, "input 'Input'", {}};
  return TlPryx::MakeInputSource("sot", TlPryx::Json{{"kind", "sot"}, {"file", file.filename().string()}}, context);
}

// Time, encoder, offset, scale, points and intensities must match the spec exactly; no tolerance
// is allowed for the doubles.
void ExpectSameMessage(const Tl::Object& replayed, const MessageSpec& spec) {
  const zObject msg = replayed.Get();
  ASSERT_TRUE(TvProfileMsg_Is(msg));
  EXPECT_EQ(TvDataMsg_Time(msg), spec.time);
  EXPECT_EQ(TvDataMsg_Encoder(msg), spec.encoder);
  EXPECT_EQ(TvProfileMsg_Offset(msg).x, spec.offset.x);
  EXPECT_EQ(TvProfileMsg_Offset(msg).z, spec.offset.z);
  EXPECT_EQ(TvProfileMsg_Scale(msg).x, spec.scale.x);
  EXPECT_EQ(TvProfileMsg_Scale(msg).z, spec.scale.z);
  ASSERT_EQ(TvProfileMsg_PointCount(msg), spec.points.size());
  for (size_t i = 0; i < spec.points.size(); ++i) {
    EXPECT_EQ(TvProfileMsg_Points(msg)[i].x, spec.points[i].x) << i;
    EXPECT_EQ(TvProfileMsg_Points(msg)[i].y, spec.points[i].y) << i;
  }
  // A spec without intensities must come back with the intensity flag off, not with a zero-filled
  // array.
  ASSERT_EQ(TvProfileMsg_HasIntensity(msg) != 0, !spec.intensities.empty());
  for (size_t i = 0; i < spec.intensities.size(); ++i) EXPECT_EQ(TvProfileMsg_Intensity(msg)[i], spec.intensities[i]);
}

TEST(ProfileSort_SotReplay, RecordedFramesComeBackAsIdenticalMessages) {
  // A fresh TempDriveRoot on each pass keeps the earlier recording from making Record see two
  // files.
  for (size_t perFrame : {1u, 2u}) {
    SCOPED_TRACE(perFrame);
    zApiTest::TempDriveRoot drives;
    const auto frames = Recording(perFrame);
    const auto source = Source(Record(drives, frames));
    std::vector<Tl::Object> messages;
    for (const auto& frame : frames) {
      // Each call must give exactly one frame's messages, because the size is checked against
      // perFrame every time the vector is reused.
      ASSERT_TRUE(source->Next(messages));
      ASSERT_EQ(messages.size(), perFrame);
      for (size_t m = 0; m < perFrame; ++m) ExpectSameMessage(messages[m], frame[m]);
    }
    // Once the recording is used up, Next answers false and leaves the vector empty.
    EXPECT_FALSE(source->Next(messages));
    EXPECT_TRUE(messages.empty());
  }
}

TEST(ProfileSort_SotReplay, TruncatedOrMalformedFileIsAnErrorNamingTheByteOffset) {
  // 10 header bytes, then per frame a record of 4 points with intensities and one without points.
  const uint64_t first = Nd::Tools::Sot::RecordSize(4, true);
  const uint64_t second = Nd::Tools::Sot::RecordSize(0, false);
  // The damaged files below are all cut from a two-message recording, so the second record of each
  // frame has no points and no intensities.
  const uint64_t frame = first + second;
  struct Case {
    const char* name;
    uint64_t keep;              // bytes kept from the start
    std::vector<std::pair<uint64_t, uint8_t>> patches;
    size_t delivered;           // frames before the error
    std::string offset;         // "" when the file is fine
  };
  const std::vector<Case> cases = {
      {"header cut", 5, {}, 0, "at byte offset 0"},
      {"header only", 10, {}, 0, ""},
      {"cut in the first record", 10 + 30, {}, 0, "at byte offset 10"},
      {"second message missing", 10 + first, {}, 0, "at byte offset " + std::to_string(10 + first)},
      {"cut in the second frame", 10 + frame + first + 20, {}, 1, "at byte offset " + std::to_string(10 + frame + first)},
      {"cut before the last intensity count", 10 + 3 * frame - 1, {}, 2,
       "at byte offset " + std::to_string(10 + 2 * frame + first + 56)},
      {"whole", 10 + 3 * frame, {}, 3, ""},
      {"unknown version", 10 + 3 * frame, {{0, 4}}, 0, "version 4 (expected 3) at byte offset 0"},
      {"three messages per frame", 10 + 3 * frame, {{1, 3}}, 0, "at byte offset 1"},
      {"intensity count neither 0 nor N", 10 + 3 * frame, {{10 + 56 + 16, 1}}, 0,
       "is neither 0 nor the point count 4 at byte offset " + std::to_string(10 + 56 + 16)},
      {"point count past the end", 10 + 3 * frame, {{10 + frame + 48 + 7, 0x7f}}, 1,
       "runs past the end of the file at byte offset " + std::to_string(10 + frame + 48)},
  };
  zApiTest::TempDriveRoot drives;
  const fs::path recorded = Record(drives, Recording(2));
  const auto bytes = ReadBytes(recorded);
  // The file must be the 10 header bytes plus three whole frames, or every offset in the cases
  // would be wrong.
  ASSERT_EQ(bytes.size(), 10 + 3 * frame);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(c.keep));
    // Patched bytes 0 and 1 act as the version and the message count per frame; the "unknown
    // version" and "three messages per frame" cases rely on this.
    for (const auto& [at, value] : c.patches) damaged[at] = value;
    const fs::path file = recorded.parent_path() / "damaged.sot";
    // The temporary stream is closed at the end of this statement, before Source opens the file;
    // each case overwrites the file left by the one before.
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(damaged.data()), static_cast<std::streamsize>(damaged.size()));
    size_t delivered = 0;
    std::string error;
    // Header errors throw while the source is made, and record errors throw from Next. The
    // delivered count shows how many whole frames came through first: a cut 20 bytes into frame
    // 2's second record gives 1 frame, with the error at that record's start.
    try {
      const auto source = Source(file);
      std::vector<Tl::Object> messages;
      while (source->Next(messages)) ++delivered;
    } catch (const TlPryx::HostError& e) {
      error = e.what();
    }
    EXPECT_EQ(delivered, c.delivered);
    if (c.offset.empty()) {
      EXPECT_EQ(error, "");
    } else {
      // The error must name the offset, the damaged file's name, and start with the context's
      // name.
      EXPECT_NE(error.find(c.offset), std::string::npos) << error;
      EXPECT_NE(error.find("damaged.sot"), std::string::npos) << error;
      EXPECT_EQ(error.rfind("input 'Input': ", 0), 0u) << error;
    }
  }
}

TEST(ProfileSort_SotReplay, SourceNeedsAnExistingFileAndNoOtherMembers) {
  zApiTest::TempDriveRoot drives;
  const TlPryx::SourceContext context{drives.Root(), nullptr, nullptr, "input 'Input'", {}};
  // A missing file, no "file" member, and an extra member such as "loop" must each fail while the
  // source is made, not on the first Next.
  EXPECT_THROW(TlPryx::MakeInputSource("sot", TlPryx::Json{{"kind", "sot"}, {"file", "missing.sot"}}, context),
               TlPryx::HostError);
  EXPECT_THROW(TlPryx::MakeInputSource("sot", TlPryx::Json{{"kind", "sot"}}, context), TlPryx::HostError);
  EXPECT_THROW(TlPryx::MakeInputSource("sot", TlPryx::Json{{"kind", "sot"}, {"file", "a.sot"}, {"loop", true}}, context),
               TlPryx::HostError);
}

} // namespace

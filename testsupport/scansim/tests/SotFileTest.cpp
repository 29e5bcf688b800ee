#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <vector>
#include <gtest/gtest.h>
#include <process/ProgramRun.h>
#include <scansim/ScanSimulator.h>
#include <SotCodec/SotCodec.h>

namespace ScanSim {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScanSim_Sot : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = ZykTest::MakeTempFolder("scansim");
  }
  void TearDown() override { fs::remove_all(folder_); }
  fs::path folder_;
};

TEST_F(ScanSim_Sot, RecordsParseBackToTheFrames) {
  ScanConfig c = WithArtefacts(ScanConfig{});
  c.partRows = 40;
  c.gapRows = 10;
  c.padFirstRow = 5;
  c.padRows = 10;
  c.offset = {0.25, 0.0, -1.5};
  const ScanSimulator sim{c};
  const std::vector<SimFrame> frames = sim.Frames();
  const fs::path path = folder_ / "scan.sot";
  WriteSot(path, sim, frames, 13000);

  const std::vector<uint8_t> bytes = ReadFile(path);
  EXPECT_EQ(bytes, SotBytes(sim, frames, 13000));
  std::istringstream stream(std::string(bytes.begin(), bytes.end()), std::ios::binary);
  Nd::Tools::Sot::Reader in(stream, bytes.size());
  EXPECT_EQ(in.FileHeader().version, 3);
  EXPECT_EQ(in.FileHeader().messagesPerFrame, 2);
  EXPECT_EQ(in.FileHeader().surfaceRows, 13000u);
  std::vector<Nd::Tools::Sot::RecordData> records;
  for (const SimFrame& frame : frames) {
    ASSERT_TRUE(in.NextFrame(records));
    ASSERT_EQ(records.size(), frame.profiles.size());
    for (size_t m = 0; m < records.size(); ++m) {
      const SimProfile& p = frame.profiles[m];
      const auto& r = records[m];
      ASSERT_EQ(r.time, frame.time);
      ASSERT_EQ(r.encoder, frame.encoder);
      ASSERT_EQ(r.offsetX, 0.25);
      ASSERT_EQ(r.scaleX, c.scale.x);
      ASSERT_EQ(r.offsetZ, -1.5);
      ASSERT_EQ(r.scaleZ, c.scale.z);
      ASSERT_EQ(r.points.size(), p.points.size());
      for (size_t i = 0; i < p.points.size(); ++i) {
        ASSERT_EQ(r.points[i].x, p.points[i].x);
        ASSERT_EQ(r.points[i].y, p.points[i].y);
      }
      ASSERT_EQ(r.intensities, p.intensities);
    }
  }
  EXPECT_FALSE(in.NextFrame(records));
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_), fs::directory_iterator()), 1); // no leftovers
}

TEST_F(ScanSim_Sot, ByteFormOfOneTinyFrame) {
  ScanConfig c;
  c.exposures = 1;
  c.intensities = false;
  c.pointsPerExposure = 1;
  c.bins = 1;
  c.xStart = 10.0;
  c.partXStart = 9.0;
  c.leadRows = 0;
  c.partRows = 10;
  c.parts = 1;
  c.edgeRows = 0;
  c.crown = 0;
  c.startTime = 0x0102;
  c.encoderStart = -2;
  const ScanSimulator sim{c};
  SimFrame frame;
  sim.MakeFrame(0, frame);
  const std::vector<uint8_t> bytes = SotBytes(sim, std::span<const SimFrame>(&frame, 1), 5);
  const std::vector<uint8_t> expected = {
      3, 1, 5, 0, 0, 0, 0, 0, 0, 0,                     // version, messages per frame, rows
      0x02, 0x01, 0, 0, 0, 0, 0, 0,                     // time
      0xfe, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,   // encoder -2
      0, 0, 0, 0, 0, 0, 0, 0,                           // offset X 0.0
      0xfc, 0xa9, 0xf1, 0xd2, 0x4d, 0x62, 0x50, 0x3f,   // scale X 0.001
      0, 0, 0, 0, 0, 0, 0, 0,                           // offset Z
      0xfc, 0xa9, 0xf1, 0xd2, 0x4d, 0x62, 0x50, 0x3f,   // scale Z
      1, 0, 0, 0, 0, 0, 0, 0,                           // one point
      0x10, 0x27, 0xa0, 0x0f,                           // x 10000, z 4000
      0, 0, 0, 0, 0, 0, 0, 0};                          // no intensities
  EXPECT_EQ(bytes, expected);
}

TEST_F(ScanSim_Sot, AFileThatCannotBeWrittenLeavesNothing) {
  const ScanSimulator sim{ScanConfig{}};
  SimFrame frame;
  sim.MakeFrame(0, frame);
  const fs::path path = folder_ / "missing" / "scan.sot";
  EXPECT_THROW(WriteSot(path, sim, std::span<const SimFrame>(&frame, 1), 10), std::runtime_error);
  EXPECT_FALSE(fs::exists(folder_ / "missing"));
}

} // namespace
} // namespace ScanSim

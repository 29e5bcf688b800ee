#include <bit>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <unistd.h>
#include <vector>
#include <gtest/gtest.h>
#include <scansim/ScanSimulator.h>

namespace ScanSim {
namespace {

namespace fs = std::filesystem;

// Reads the sot byte form field by field; throws when the bytes end early.
class SotReader {
public:
  explicit SotReader(const std::vector<uint8_t>& bytes) : bytes_(bytes) {}

  template <class U> U Get() {
    if (bytes_.size() - at_ < sizeof(U)) throw std::runtime_error("sot ends early");
    U value = 0;
    for (size_t i = 0; i < sizeof(U); ++i) value |= static_cast<U>(static_cast<U>(bytes_[at_ + i]) << (8 * i));
    at_ += sizeof(U);
    return value;
  }
  double F64() { return std::bit_cast<double>(Get<uint64_t>()); }
  bool AtEnd() const { return at_ == bytes_.size(); }

private:
  const std::vector<uint8_t>& bytes_;
  size_t at_ = 0;
};

std::vector<uint8_t> ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ScanSim_Sot : public ::testing::Test {
protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("scansim-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(folder_);
    fs::create_directories(folder_);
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
  SotReader in(bytes);
  EXPECT_EQ(in.Get<uint8_t>(), 3);
  EXPECT_EQ(in.Get<uint8_t>(), 2);
  EXPECT_EQ(in.Get<uint64_t>(), 13000u);
  for (const SimFrame& frame : frames) {
    for (const SimProfile& p : frame.profiles) {
      ASSERT_EQ(in.Get<uint64_t>(), frame.time);
      ASSERT_EQ(static_cast<int64_t>(in.Get<uint64_t>()), frame.encoder);
      ASSERT_EQ(in.F64(), 0.25);
      ASSERT_EQ(in.F64(), c.scale.x);
      ASSERT_EQ(in.F64(), -1.5);
      ASSERT_EQ(in.F64(), c.scale.z);
      const uint64_t n = in.Get<uint64_t>();
      ASSERT_EQ(n, p.points.size());
      for (uint64_t i = 0; i < n; ++i) {
        ASSERT_EQ(static_cast<int16_t>(in.Get<uint16_t>()), p.points[i].x);
        ASSERT_EQ(static_cast<int16_t>(in.Get<uint16_t>()), p.points[i].y);
      }
      ASSERT_EQ(in.Get<uint64_t>(), n);
      for (uint64_t i = 0; i < n; ++i) ASSERT_EQ(in.Get<uint8_t>(), p.intensities[i]);
    }
  }
  EXPECT_TRUE(in.AtEnd());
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

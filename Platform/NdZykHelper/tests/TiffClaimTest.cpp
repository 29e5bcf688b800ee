// The claim check every TIFF height map reader asks before it sizes anything: memory for a decoded
// start grows only as the decoder fills it, with or without a predictor, and the handle is left to
// read the file's own samples afterwards.
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <alloc/AllocationCounter.h>
#include <NdZykHelper/TiffClaim.h>
#include <NdZykHelper/TiffFile.h>
#include <process/ProgramRun.h>
#include <surfacefiles/SurfaceFiles.h>

namespace {

namespace fs = std::filesystem;
using namespace Nd::ZykHelper;
using SurfaceFiles::TiffSpec;

struct TempFolder {
  TempFolder() : path(ZykTest::MakeTempFolder("tiffclaim")) {}
  ~TempFolder() { fs::remove_all(path); }
  fs::path operator/(const std::string& name) const { return path / name; }
  fs::path path;
};

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

std::vector<uint8_t> ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Sets ImageWidth, written as a 32-bit value, of a little-endian file with one directory.
void ClaimWidth(const fs::path& file, uint32_t width) {
  std::vector<uint8_t> bytes = ReadAll(file);
  auto get = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | bytes[at + static_cast<size_t>(i)];
    return v;
  };
  const uint32_t ifd = get(4, 4);
  for (uint32_t e = 0; e < get(ifd, 2); ++e) {
    const size_t entry = ifd + 2 + 12 * size_t{e};
    if (get(entry, 2) != TIFFTAG_IMAGEWIDTH) continue;
    ASSERT_EQ(get(entry + 2, 2), uint32_t{TIFF_LONG});
    for (size_t i = 0; i < 4; ++i) bytes[entry + 8 + i] = static_cast<uint8_t>(width >> (8 * i));
    SurfaceFiles::WriteBytes(file, bytes);
    return;
  }
  FAIL() << "no ImageWidth in " << file;
}

// One row whose compressed bytes decode to 70,000 samples, claiming 2^28 - 16 (512 MiB of 16-bit
// samples, 1 GiB of 32-bit ones): the probe's first try on it took the whole claimed row where a
// predictor was set. With a codec of no known bound it must be refused having taken memory in
// proportion to what the decoder produced.
TEST(NdZykHelper_TiffClaim, AWideRowUnderAPredictorIsProbedInSmallTries) {
  TempFolder dir;
  struct Case {
    const char* name;
    int compression;
    uint16_t bits, format, predictor;
  };
  const Case cases[] = {{"zstd, horizontal differencing", COMPRESSION_ZSTD, 16, SAMPLEFORMAT_INT, PREDICTOR_HORIZONTAL},
                        {"LZMA, horizontal differencing", COMPRESSION_LZMA, 16, SAMPLEFORMAT_INT, PREDICTOR_HORIZONTAL},
                        {"zstd, floating point", COMPRESSION_ZSTD, 32, SAMPLEFORMAT_IEEEFP, PREDICTOR_FLOATINGPOINT},
                        {"LZMA, floating point", COMPRESSION_LZMA, 32, SAMPLEFORMAT_IEEEFP, PREDICTOR_FLOATINGPOINT},
                        {"zstd, no predictor", COMPRESSION_ZSTD, 16, SAMPLEFORMAT_INT, PREDICTOR_NONE}};
  constexpr uint32_t kClaimed = (uint32_t{1} << 28) - 16;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffSpec spec;
    spec.width = 70000; // past 65535: ImageWidth is written in 32 bits
    spec.length = 1;
    spec.bits = c.bits;
    spec.sampleFormat = c.format;
    spec.compression = c.compression;
    spec.predictor = c.predictor;
    spec.samples.assign(spec.width, 0.0);
    const fs::path file = dir / "claim.tif";
    SurfaceFiles::WriteTiff(file, spec);
    ClaimWidth(file, kClaimed);
    TiffPtr tif(OpenTiffFile(file, "r"));
    ASSERT_TRUE(tif);
    const uint64_t claimed = uint64_t{kClaimed} * (c.bits / 8);
    ZykTest::ResetLargestAllocation();
    const auto problem = TiffClaim::Problem(tif.get(), {false, 1, 0, 0}, claimed);
    const uint64_t largest = ZykTest::LargestAllocation();
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("does not decode its strip 0"), std::string::npos) << *problem;
    // The file decodes to 140 or 280 kB: a few times that, where the whole row took 512 MiB or 1 GiB.
    EXPECT_LE(largest, uint64_t{1} << 20);
  }
}

// Valid files with each predictor, rows wider than the first try and the probe ending inside a strip:
// after the probe the handle reads the file's own samples, its predictor undone.
TEST(NdZykHelper_TiffClaim, PredictorFilesReadExactlyAfterTheProbe) {
  TempFolder dir;
  struct Case {
    const char* name;
    int compression;
    uint16_t bits, format, predictor;
    uint32_t width, length, rowsPerStrip;
  };
  const Case cases[] = {
      {"zstd, differencing, wide rows", COMPRESSION_ZSTD, 16, SAMPLEFORMAT_INT, PREDICTOR_HORIZONTAL, 300000, 3, 2},
      {"LZMA, differencing, narrow rows", COMPRESSION_LZMA, 16, SAMPLEFORMAT_INT, PREDICTOR_HORIZONTAL, 1000, 40, 7},
      {"zstd, floating point, wide rows", COMPRESSION_ZSTD, 32, SAMPLEFORMAT_IEEEFP, PREDICTOR_FLOATINGPOINT, 70000, 3, 1},
      {"LZMA, floating point, narrow rows", COMPRESSION_LZMA, 32, SAMPLEFORMAT_IEEEFP, PREDICTOR_FLOATINGPOINT, 500, 9, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffSpec spec;
    spec.width = c.width;
    spec.length = c.length;
    spec.bits = c.bits;
    spec.sampleFormat = c.format;
    spec.compression = c.compression;
    spec.predictor = c.predictor;
    spec.rowsPerStrip = c.rowsPerStrip;
    spec.samples.resize(size_t{c.width} * c.length);
    for (size_t i = 0; i < spec.samples.size(); ++i)
      spec.samples[i] = static_cast<double>((i * 7 + i / c.width * 13) % 4001) * (c.bits == 16 ? 1 : 0.25) - 1000;
    const fs::path file = dir / "valid.tif";
    SurfaceFiles::WriteTiff(file, spec);
    TiffPtr tif(OpenTiffFile(file, "r"));
    ASSERT_TRUE(tif);
    const uint64_t rowBytes = uint64_t{c.width} * (c.bits / 8);
    ASSERT_FALSE(TiffClaim::Problem(tif.get(), {false, c.rowsPerStrip, 0, 0}, rowBytes * c.length).has_value());
    uint16_t predictor = 0;
    ASSERT_EQ(TIFFGetField(tif.get(), TIFFTAG_PREDICTOR, &predictor), 1);
    EXPECT_EQ(predictor, c.predictor);
    std::vector<uint8_t> row(static_cast<size_t>(rowBytes));
    for (uint32_t y = 0; y < c.length; ++y) {
      ASSERT_EQ(TIFFReadScanline(tif.get(), row.data(), y, 0), 1);
      for (uint32_t x = 0; x < c.width; ++x) {
        const double expected = spec.samples[size_t{y} * c.width + x];
        double got = 0;
        if (c.bits == 16) {
          int16_t v = 0;
          std::memcpy(&v, row.data() + size_t{x} * 2, 2);
          got = v;
        } else {
          float v = 0;
          std::memcpy(&v, row.data() + size_t{x} * 4, 4);
          got = v;
        }
        if (got != expected) {
          ADD_FAILURE() << "row " << y << ", sample " << x << ": " << got << " where " << expected << " was written";
          return;
        }
      }
    }
  }
}

} // namespace

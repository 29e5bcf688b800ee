// The surface decoders on files written here: every layout each reader takes, and files that are
// truncated or lie about their sizes, which must be refused with the record left empty.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <optional>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <tiffio.h>
#include <NdZykHelper/SrfFormat.h>
#include <NdZykHelper/TlSurface.h>
#include <src/readers/CountKernels.h>
#include <process/ProgramRun.h>
#include <surfacefiles/SurfaceFiles.h>
#include <zApi/zObject.h>
#include <zApi/zSystemPath.h>
#include <zApi/zType.h>

namespace {

namespace fs = std::filesystem;
using namespace Nd::ZykHelper;
using SurfaceFiles::TiffSpec;
// The count that marks a point with no value. The tests below expect it wherever a sample equals
// the null value, is NaN or is an SRF null.
constexpr int16_t N = z16S_NULL;

// Gives each test a folder from ZykTest::MakeTempFolder for the files it writes. The destructor
// removes the folder and everything in it. operator/ joins a file name onto the folder, so a test
// writes `dir / "a.tif"`.
struct TempFolder {
  TempFolder() : path(ZykTest::MakeTempFolder("readers")) {}
  ~TempFolder() { fs::remove_all(path); }
  fs::path operator/(const std::string& name) const { return path / name; }
  fs::path path;
};

// A record that releases its arrays.
struct Loaded : TlSurface {
  Loaded() = default;
  Loaded(const Loaded&) = delete;
  Loaded& operator=(const Loaded&) = delete;
  ~Loaded() { ClearLoadedData(*this); }
  // Copies width × length counts out of the heights array. size_t{width} widens before the
  // multiply, so 65536 × 65536 does not wrap to 0 in 32 bits. Call it only after a load has
  // succeeded, while heights is non-null.
  std::vector<int16_t> Heights() const {
    const auto* h = static_cast<const int16_t*>(zArray2_Data(heights));
    return std::vector<int16_t>(h, h + size_t{width} * length);
  }
  std::vector<uint8_t> Intensities() const {
    const auto* p = static_cast<const uint8_t*>(zArray2_Data(intensity));
    return std::vector<uint8_t>(p, p + size_t{width} * length);
  }
  // Reads the same heights array as zPoint3d32f. Point-cloud loads (float RGB TIFF, PCD) keep
  // their points there, so use this only on those records.
  std::vector<zPoint3d32f> Points() const {
    const auto* p = static_cast<const zPoint3d32f*>(zArray2_Data(heights));
    return std::vector<zPoint3d32f>(p, p + size_t{width} * length);
  }
};

// Checks what every refused load must leave behind: no height or intensity arrays, intensity
// flagged off, and a reason in LastDecodeError.
void ExpectEmpty(const TlSurface& s) {
  EXPECT_EQ(s.heights, nullptr);
  EXPECT_EQ(s.intensity, nullptr);
  EXPECT_EQ(s.hasIntensity, 0);
  EXPECT_FALSE(LastDecodeError().empty());
}

// A 3 × 2 surface. The null at index 2 must survive a round trip. -20 and 400 are the lowest and
// highest counts, so they fix the z bounds.
const std::vector<int16_t> kHeights{10, -20, N, 400, 5, 6};
const std::vector<uint8_t> kIntensities{1, 2, 3, 250, 0, 9};

// Encodes the fixed 3 × 2 surface with its placement. `deflated` selects the packed (sur)
// encoding, and `withIntensity` adds the six grey values.
std::vector<uint8_t> Srf(bool deflated, bool withIntensity) {
  SrfImage image;
  image.width = 3;
  image.length = 2;
  image.offset = {1.25, -2.5, 0.75};
  image.scale = {0.1, 0.2, 0.001};
  image.heights = kHeights;
  if (withIntensity) image.intensities = kIntensities;
  return EncodeSrf(image, deflated);
}

// ---- srf and sur ----

TEST(NdZykHelper_Srf, RoundTripsBitForBit) {
  // Covers all four combinations. Deflated bytes go to LoadSurFileBuffer and plain bytes to
  // LoadSrfFileBuffer; the ternary picks between two functions of the same signature.
  for (bool deflated : {false, true})
    for (bool withIntensity : {false, true}) {
      SCOPED_TRACE(std::to_string(deflated) + std::to_string(withIntensity));
      Loaded s;
      const auto bytes = Srf(deflated, withIntensity);
      ASSERT_EQ((deflated ? LoadSurFileBuffer : LoadSrfFileBuffer)(bytes, s, nullptr), zOK) << LastDecodeError();
      EXPECT_EQ(s.width, 3u);
      EXPECT_EQ(s.length, 2u);
      EXPECT_EQ(s.Heights(), kHeights);
      EXPECT_EQ(s.hasIntensity, withIntensity ? 1 : 0);
      if (withIntensity) {
        EXPECT_EQ(s.Intensities(), kIntensities);
      }
      EXPECT_EQ(s.offset.x, 1.25);
      EXPECT_EQ(s.scale.z, 0.001);
      // Bounds in millimetres: x 1.25 .. 1.45, y -2.5 .. -2.3, z from the counts -20 .. 400.
      EXPECT_DOUBLE_EQ(s.maximum.x, 1.45);
      EXPECT_DOUBLE_EQ(s.minimum.z, 0.75 - 0.02);
      EXPECT_DOUBLE_EQ(s.maximum.z, 0.75 + 0.4);
    }
}

std::vector<uint8_t> WithCrc(std::vector<uint8_t> b); // recomputes the trailing CRC

TEST(NdZykHelper_Srf, RefusesTruncatedAndLyingFiles) {
  // Writes v little-endian into the four bytes at `at` and returns the changed copy. Offset 8 is
  // the width field, 12 the length and 16 the flags, as the case names below show.
  auto set32 = [](std::vector<uint8_t> b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
    return b;
  };
  const auto good = Srf(false, true);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool deflated;
  };
  // One bit flipped at byte 80, and the trailing CRC is not recomputed, so this copy is refused as
  // damaged.
  std::vector<uint8_t> flipped = good;
  flipped[80] ^= 0x40;
  std::vector<uint8_t> packed = Srf(true, true);
  // Every lying case except "damaged byte" goes through WithCrc, so its checksum is valid and only
  // the lie itself can cause the refusal. In "claims four billion points", 65536 × 65536 = 2^32,
  // which wraps to 0 in 32-bit arithmetic. "wrong magic" passes plain srf bytes to the sur reader.
  const Case cases[] = {
      {"empty", {}, false},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 72), false},
      {"one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1), false},
      {"wider than its data", WithCrc(set32(good, 8, 4)), false},
      {"claims four billion points", WithCrc(set32(set32(good, 8, 65536), 12, 65536)), false},
      {"no points", WithCrc(set32(good, 8, 0)), false},
      {"unknown flags", WithCrc(set32(good, 16, 3)), false},
      {"damaged byte", flipped, false},
      {"wrong magic", good, true},
      {"deflated size lies", WithCrc(set32(packed, 68, 5)), true},
      {"deflated heights cut", WithCrc(std::vector<uint8_t>(packed.begin(), packed.end() - 8)), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded s;
    // The record first holds a good surface. The refusal must then clear the old arrays, not just
    // leave them unallocated.
    ASSERT_EQ(LoadSrfFileBuffer(Srf(false, true), s, nullptr), zOK);
    // Each refusal must also leave the record empty, which ExpectEmpty checks on the next line.
    EXPECT_NE((c.deflated ? LoadSurFileBuffer : LoadSrfFileBuffer)(c.bytes, s, nullptr), zOK);
    ExpectEmpty(s);
  }
}

// Drops the last four bytes and appends a new checksum over everything before them. It is the
// reflected CRC-32: start from all ones, polynomial 0xEDB88320, final inversion, stored
// little-endian. Inputs shorter than four bytes come back unchanged.
std::vector<uint8_t> WithCrc(std::vector<uint8_t> b) {
  if (b.size() < 4) return b;
  b.resize(b.size() - 4);
  uint32_t crc = 0xFFFFFFFFu;
  for (uint8_t byte : b) {
    crc ^= byte;
    // `0u - (crc & 1u)` is all ones when the low bit is set and zero otherwise. The polynomial is
    // therefore XORed in only for odd values, without a branch.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  crc ^= 0xFFFFFFFFu;
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(crc >> (8 * i)));
  return b;
}

// Reloads the same record with a file that has no intensity. The loader must drop the earlier
// intensity array and flag, not keep the previous file's grey values.
TEST(NdZykHelper_Srf, ANewLoadForgetsTheOldIntensity) {
  Loaded s;
  ASSERT_EQ(LoadSrfFileBuffer(Srf(false, true), s, nullptr), zOK);
  ASSERT_EQ(s.hasIntensity, 1);
  ASSERT_EQ(LoadSrfFileBuffer(Srf(false, false), s, nullptr), zOK);
  EXPECT_EQ(s.hasIntensity, 0);
  EXPECT_EQ(s.intensity, nullptr);
}

// ---- TIFF ----

TiffSpec Plane(uint16_t bits, uint16_t format, std::vector<double> samples, uint32_t width = 4, uint32_t length = 3) {
  // Builds a single-plane spec from the bits per sample, the SAMPLEFORMAT and the samples, with a
  // default size of 4 × 3. Samples are doubles so one vector can feed integer and float formats
  // alike.
  TiffSpec spec;
  spec.bits = bits;
  spec.sampleFormat = format;
  spec.width = width;
  spec.length = length;
  spec.samples = std::move(samples);
  return spec;
}

// Returns n evenly spaced values: start, start + step, and so on.
std::vector<double> Ramp(size_t n, double start, double step) {
  std::vector<double> v(n);
  for (size_t i = 0; i < n; ++i) v[i] = start + step * static_cast<double>(i);
  return v;
}

TEST(NdZykHelper_Tiff, LayoutsAndCodecsDecodeAlike) {
  TempFolder dir;
  // The values run from -700 to -700 + 1479 = 779, all within int16. A point's value therefore
  // equals its index minus 700.
  const std::vector<double> samples = Ramp(40 * 37, -700, 1);
  struct Case {
    const char* name;
    int compression;
    uint32_t tile;
    uint32_t rowsPerStrip;
  };
  // 16-pixel tiles do not divide 40 × 37, so the edge tiles are partial. Strips of 8 and 5 rows
  // leave short last strips of 5 and 2 rows.
  const Case cases[] = {{"plain strips", COMPRESSION_NONE, 0, 1},
                        {"deflated strips of 8 rows", COMPRESSION_ADOBE_DEFLATE, 0, 8},
                        {"LZW strips", COMPRESSION_LZW, 0, 5},
                        {"plain tiles", COMPRESSION_NONE, 16, 0},
                        {"deflated tiles", COMPRESSION_ADOBE_DEFLATE, 16, 0},
                        {"LZW tiles", COMPRESSION_LZW, 32, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffSpec spec = Plane(16, SAMPLEFORMAT_INT, samples, 40, 37);
    spec.compression = c.compression;
    spec.tile = c.tile;
    spec.rowsPerStrip = c.rowsPerStrip;
    SurfaceFiles::WriteTiff(dir / "a.tif", spec);
    Loaded s;
    ASSERT_EQ(LoadTif16bits(zApi::PathText(dir / "a.tif"), s, nullptr), zOK) << LastDecodeError();
    ASSERT_EQ(s.width, 40u);
    ASSERT_EQ(s.length, 37u);
    const auto h = s.Heights();
    EXPECT_EQ(h.front(), -700);
    // The last point, at row 36 and column 39, holds the last ramp value, 779.
    EXPECT_EQ(h[40 * 36 + 39], -700 + 40 * 37 - 1);
    EXPECT_EQ(s.minimum.z, -700);
  }
}

TEST(NdZykHelper_Tiff, SixteenBitUnsignedKeepsEveryValue) {
  TempFolder dir;
  struct Case {
    const char* name;
    std::vector<double> samples;
    std::optional<double> null;
    // In "the full range" case, 65536 distinct values meet 65536 counts, one of which is the null.
    // No step of 1 can place them all, so that case allows one raw unit.
    double tolerance; // in raw units: 0 where every value has a count of its own
  };
  // A null of 65535 leaves 0..65534, which is 65535 values: one count each. The single-value cases
  // have no spread, and each point must still land exactly on 58853 or 40000.
  const Case cases[] = {
      {"up to 32767: counts as stored", {0, 1, 32767, 12, 300, 7}, 7.0, 0},
      {"above 32767", {0, 40000, 32768, 65000, 17, 7}, 7.0, 0},
      {"65535 values and a null", {0, 65534, 32768, 65535, 1, 7}, 65535.0, 0},
      {"the full range", {0, 65535, 32768, 32767, 1, 65534}, std::nullopt, 1},
      {"one value above 32767", {58853, 58853, 58853, 58853, 58853, 58853}, std::nullopt, 0},
      {"one value above 32767 and nulls", {40000, 7, 40000, 40000, 7, 40000}, 7.0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TiffSpec spec = Plane(16, SAMPLEFORMAT_UINT, c.samples, 3, 2);
    // The null value reaches the reader only through the image description text.
    // std::to_string(7.0) writes "7.000000".
    if (c.null) spec.description = "NullValue=" + std::to_string(*c.null) + "\n";
    SurfaceFiles::WriteTiff(dir / "u.tif", spec);
    Loaded s;
    ASSERT_EQ(LoadTif16bits(zApi::PathText(dir / "u.tif"), s, nullptr), zOK) << LastDecodeError();
    EXPECT_EQ(s.scale.x, 1.0);
    const auto h = s.Heights();
    double low = DBL_MAX, high = -DBL_MAX;
    // Each non-null point is rebuilt as offset.z + count × scale.z and compared with its raw
    // sample. Meanwhile the test gathers the expected range without the nulls.
    for (size_t i = 0; i < h.size(); ++i) {
      if (c.null && c.samples[i] == *c.null) {
        EXPECT_EQ(h[i], N) << i;
        continue;
      }
      ASSERT_NE(h[i], N) << i;
      EXPECT_NEAR(s.offset.z + h[i] * s.scale.z, c.samples[i], c.tolerance) << i;
      low = std::min(low, c.samples[i]);
      high = std::max(high, c.samples[i]);
    }
    EXPECT_NEAR(s.minimum.z, low, c.tolerance);
    EXPECT_NEAR(s.maximum.z, high, c.tolerance);
  }
}

TEST(NdZykHelper_Tiff, ThirtyTwoBitPlacementAndResolution) {
  TempFolder dir;
  // Integers that fit 16 bits keep their counts and the given z placement.
  SurfaceFiles::WriteTiff(dir / "i.tif", Plane(32, SAMPLEFORMAT_INT, {1, 2, -9999, 4, 5, 6}, 3, 2));
  Loaded s;
  // Arguments: the samples are not float, offset (5, 7, 3), steps (0.1, 0.1, 2), and -9999 is the
  // null value. maximum.y is 7 + (2 − 1) × 0.1 = 7.1.
  ASSERT_EQ(LoadTif32bits(zApi::PathText(dir / "i.tif"), false, {5, 7, 3}, {0.1, 0.1, 2}, s, nullptr, -9999), zOK);
  EXPECT_EQ(s.Heights(), (std::vector<int16_t>{1, 2, N, 4, 5, 6}));
  EXPECT_EQ(s.offset.z, 3.0);
  EXPECT_EQ(s.scale.z, 2.0);
  EXPECT_EQ(s.offset.x, 5.0);
  EXPECT_DOUBLE_EQ(s.maximum.y, 7.1);

  // Integers beyond 16 bits: coarsened by the least whole factor; z stays within one step.
  const std::vector<double> wide{-100000, 0, 100000, 3, 50001, -7};
  SurfaceFiles::WriteTiff(dir / "w.tif", Plane(32, SAMPLEFORMAT_INT, wide, 3, 2));
  // A z offset of 1 and a step of 0.5 mean each point should come back near 1 + raw × 0.5, for
  // example 1 − 50000 for -100000. The error may be up to one coarsened step, scale.z.
  ASSERT_EQ(LoadTif32bits(zApi::PathText(dir / "w.tif"), false, {0, 0, 1}, {1, 1, 0.5}, s, nullptr, z64F_NULL), zOK);
  const auto h = s.Heights();
  for (size_t i = 0; i < wide.size(); ++i)
    EXPECT_NEAR(s.offset.z + h[i] * s.scale.z, 1 + wide[i] * 0.5, s.scale.z) << i;

  // One value beyond 16 bits everywhere: no spread to divide, every count in place (found by fuzzing).
  SurfaceFiles::WriteTiff(dir / "flat.tif", Plane(32, SAMPLEFORMAT_INT, std::vector<double>(6, 100000), 3, 2));
  ASSERT_EQ(LoadTif32bits(zApi::PathText(dir / "flat.tif"), false, {0, 0, 0}, {1, 1, 0.5}, s, nullptr, z64F_NULL), zOK);
  // Every count must rebuild to 100000 × 0.5 = 50000 exactly, with the z offset here being 0.
  for (int16_t count : s.Heights()) EXPECT_EQ(s.offset.z + count * s.scale.z, 50000.0);

  // Floats: millimetres plus the z offset, resolved over the file's own range; NaN is no value.
  const std::vector<double> floats{1.5, -2.25, NAN, 0.125, 3.0, 2.0};
  SurfaceFiles::WriteTiff(dir / "f.tif", Plane(32, SAMPLEFORMAT_IEEEFP, floats, 3, 2));
  // The float samples are taken as millimetres on top of the z offset of 10. So 1.5 should come
  // back near 11.5, the lowest value −2.25 gives 7.75 and the highest 3.0 gives 13.
  ASSERT_EQ(LoadTif32bits(zApi::PathText(dir / "f.tif"), true, {0, 0, 10}, {1, 1, 1}, s, nullptr, z64F_NULL), zOK);
  const auto f = s.Heights();
  EXPECT_EQ(f[2], N);
  for (size_t i : {0u, 1u, 3u, 4u, 5u}) EXPECT_NEAR(s.offset.z + f[i] * s.scale.z, 10 + floats[i], 1e-4) << i;
  EXPECT_NEAR(s.minimum.z, 10 - 2.25, 1e-4);
  EXPECT_NEAR(s.maximum.z, 13.0, 1e-4);
}

TEST(NdZykHelper_Tiff, FloatRgbIsAPointCloud) {
  TempFolder dir;
  // Three floats make each point: (1, 2, 3), (NaN, 0, 0), (−1, 5, 9) and (4, 4, 4). A NaN x stays
  // NaN, and the bounds come from the other points: minimum x −1, maximum z 9.
  TiffSpec spec = Plane(32, SAMPLEFORMAT_IEEEFP, {1, 2, 3, NAN, 0, 0, -1, 5, 9, 4, 4, 4}, 2, 2);
  spec.samplesPerPixel = 3;
  SurfaceFiles::WriteTiff(dir / "rgb.tif", spec);
  Loaded s;
  ASSERT_EQ(LoadTifFloatRGB(zApi::PathText(dir / "rgb.tif"), s, nullptr), zOK) << LastDecodeError();
  EXPECT_TRUE(IsPointCloud(s));
  const auto p = s.Points();
  EXPECT_EQ(p[0].z, 3.0f);
  EXPECT_TRUE(std::isnan(p[1].x));
  EXPECT_EQ(s.minimum.x, -1.0);
  EXPECT_EQ(s.maximum.z, 9.0);
  EXPECT_EQ(s.pixelFormat, kPixelFormatCoord3D_ABC32f);
}

TEST(NdZykHelper_Tiff, RefusesTruncatedFilesAndWrongLayouts) {
  TempFolder dir;
  // A 64 × 64 16-bit plane in one strip, which holds 64 × 64 × 2 = 8192 bytes of pixel data.
  TiffSpec big = Plane(16, SAMPLEFORMAT_INT, Ramp(64 * 64, 0, 1), 64, 64);
  big.rowsPerStrip = 64;
  SurfaceFiles::WriteTiff(dir / "big.tif", big);
  // The directory sits at the end: keep it and drop half the pixel data in between.
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(dir / "big.tif", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 4000);
  SurfaceFiles::WriteBytes(dir / "cut.tif", cut);
  SurfaceFiles::WriteTiff(dir / "float.tif", Plane(32, SAMPLEFORMAT_IEEEFP, Ramp(12, 0, 1)));
  TiffSpec rgb16 = Plane(16, SAMPLEFORMAT_INT, Ramp(36, 0, 1));
  rgb16.samplesPerPixel = 3;
  SurfaceFiles::WriteTiff(dir / "rgb16.tif", rgb16);
  // A little-endian TIFF header whose first directory, at byte 8, has zero entries.
  SurfaceFiles::WriteBytes(dir / "junk.tif", {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});

  struct Case {
    const char* name;
    // Each case loads through a captureless lambda converted to this function pointer, so the
    // 16-bit, integer and RGB readers fit in one table.
    zStatus (*load)(const fs::path&, TlSurface&);
    const char* file;
  };
  auto load16 = [](const fs::path& f, TlSurface& s) { return LoadTif16bits(zApi::PathText(f), s, nullptr); };
  auto loadInt = [](const fs::path& f, TlSurface& s) { return LoadTif32bits(zApi::PathText(f), false, {0, 0, 0}, {1, 1, 1}, s, nullptr, z64F_NULL); };
  auto loadRgb = [](const fs::path& f, TlSurface& s) { return LoadTifFloatRGB(zApi::PathText(f), s, nullptr); };
  const Case cases[] = {{"cut", load16, "cut.tif"},         {"missing", load16, "none.tif"},
                        {"float as 16-bit", load16, "float.tif"}, {"float as integer", loadInt, "float.tif"},
                        {"16-bit RGB", load16, "rgb16.tif"},  {"16-bit as RGB", loadRgb, "rgb16.tif"},
                        {"junk", load16, "junk.tif"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Loaded s;
    // As in the SRF test, the record holds a surface before each refused load, so the refusal must
    // release it.
    ASSERT_EQ(LoadSrfFileBuffer(Srf(false, true), s, nullptr), zOK);
    EXPECT_NE(c.load(dir / c.file, s), zOK);
    ExpectEmpty(s);
  }
}

// ---- point cloud data ----

TEST(NdZykHelper_Pcd, AsciiBinaryAndCompressedAgree) {
  const std::vector<SurfaceFiles::PcdPoint> points{
      {0.5f, 1.0f, 2.0f, 10.f}, {1.5f, 1.0f, NAN, 300.f}, {0.5f, 2.0f, -3.0f, -4.f}, {1.5f, 2.0f, 4.25f, 99.6f}};
  for (const char* kind : {"ascii", "binary", "binary_compressed"}) {
    SCOPED_TRACE(kind);
    Loaded s;
    // Every encoding of the same organised 2 × 2 cloud must decode to the same points, intensities
    // and bounds. The last PcdBytes argument controls whether the intensity field is written; the
    // false case below comes back without intensity.
    ASSERT_EQ(LoadPcdFileBuffer(SurfaceFiles::PcdBytes(points, 2, 2, kind, true), s, 0, nullptr, nullptr, nullptr), zOK)
        << LastDecodeError();
    ASSERT_EQ(s.width, 2u);
    ASSERT_EQ(s.length, 2u);
    const auto p = s.Points();
    EXPECT_EQ(p[0].x, 0.5f);
    EXPECT_EQ(p[3].z, 4.25f);
    EXPECT_TRUE(std::isnan(p[1].x)); // a point without z is no point
    // Intensities are clamped and rounded to 0..255: 300 becomes 255, −4 becomes 0 and 99.6
    // becomes 100.
    EXPECT_EQ(s.Intensities(), (std::vector<uint8_t>{10, 255, 0, 100}));
    EXPECT_EQ(s.minimum.z, -3.0);
    EXPECT_EQ(s.maximum.x, 1.5);
  }
  // An unorganised cloud is one row.
  Loaded s;
  ASSERT_EQ(LoadPcdFileBuffer(SurfaceFiles::PcdBytes(points, 4, 1, "binary", false), s, 0, nullptr, nullptr, nullptr), zOK);
  EXPECT_EQ(s.length, 1u);
  EXPECT_EQ(s.hasIntensity, 0);
}

TEST(NdZykHelper_Pcd, CompressedCloudsLargerThanOneChunk) {
  // 40000 points: the compressed columns pass through several chunks of the decoder's window, and
  // values are cut at chunk ends.
  std::vector<SurfaceFiles::PcdPoint> points;
  // 200 × 200 points, with x in half steps by column and y by row. Point 777 has no z, so it must
  // come back as a NaN point.
  for (int i = 0; i < 40000; ++i)
    points.push_back({static_cast<float>(i % 200) * 0.5f, static_cast<float>(i / 200), std::sin(i * 0.01f) * 3.0f,
                      static_cast<float>(i % 256)});
  points[777].z = NAN;
  Loaded plain, packed;
  ASSERT_EQ(LoadPcdFileBuffer(SurfaceFiles::PcdBytes(points, 200, 200, "binary", true), plain, 0, nullptr, nullptr, nullptr), zOK);
  ASSERT_EQ(LoadPcdFileBuffer(SurfaceFiles::PcdBytes(points, 200, 200, "binary_compressed", true), packed, 0, nullptr,
                              nullptr, nullptr),
            zOK)
      << LastDecodeError();
  const auto a = plain.Points(), b = packed.Points();
  ASSERT_EQ(a.size(), b.size());
  // Compares bytes rather than floats, so a NaN point must carry the same bits in both loads,
  // where == would never match it.
  EXPECT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(zPoint3d32f)), 0);
  EXPECT_TRUE(std::isnan(b[777].x));
  EXPECT_EQ(plain.Intensities(), packed.Intensities());
}

TEST(NdZykHelper_Pcd, RefusesTruncatedAndLyingFiles) {
  const std::vector<SurfaceFiles::PcdPoint> points(6, {1, 2, 3, 4});
  // Replaces the first occurrence of `from` in the header text to make a file lie.
  auto text = [](std::vector<uint8_t> b, const std::string& from, const std::string& to) {
    std::string s(b.begin(), b.end());
    s.replace(s.find(from), from.size(), to);
    return std::vector<uint8_t>(s.begin(), s.end());
  };
  const auto binary = SurfaceFiles::PcdBytes(points, 6, 1, "binary", true);
  const auto packed = SurfaceFiles::PcdBytes(points, 6, 1, "binary_compressed", true);
  const auto ascii = SurfaceFiles::PcdBytes(points, 6, 1, "ascii", true);
  // 600000 points with six points' data; seven POINTS against WIDTH 6 × HEIGHT 1; a field size too
  // large for 32 bits; and 1048576 × 1048576 = 2^40 points. Each must be refused from the header
  // before the data is read.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> cases{
      {"binary cut", std::vector<uint8_t>(binary.begin(), binary.end() - 1)},
      {"more points than bytes", text(text(binary, "WIDTH 6", "WIDTH 600000"), "POINTS 6", "POINTS 600000")},
      {"width times height is not points", text(binary, "POINTS 6", "POINTS 7")},
      {"compressed cut", std::vector<uint8_t>(packed.begin(), packed.end() - 3)},
      {"ascii short", std::vector<uint8_t>(ascii.begin(), ascii.end() - 12)},
      {"no z", text(binary, "FIELDS x y z", "FIELDS x y q")},
      {"no DATA line", text(binary, "DATA binary", "DATB binary")},
      {"huge size", text(binary, "SIZE 4 4 4 4", "SIZE 4 4 4 99999999999")},
      {"cloud of 2^40 points", text(text(binary, "WIDTH 6", "WIDTH 1048576"), "HEIGHT 1", "HEIGHT 1048576")},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    Loaded s;
    EXPECT_NE(LoadPcdFileBuffer(bytes, s, 0, nullptr, nullptr, nullptr), zOK);
    ExpectEmpty(s);
  }
}

// ---- files that claim far more than they hold ----

std::vector<uint8_t> ReadAll(const fs::path& file) {
  // Reads the whole file as bytes.
  std::ifstream in(file, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Each would have had a reader allocate gigabytes before finding out: they are refused from their
// sizes, with the reason, and nothing is left allocated.
TEST(NdZykHelper_Hostile, TinyFilesClaimingHugeSurfacesAreRefusedFromTheirSizes) {
  // HOSTILE_DIR names the folder holding these small crafted files.
  const fs::path dir = HOSTILE_DIR;
  struct Case {
    const char* file;
    const char* reason;
    // Where size_t is 32 bits, libtiff itself refuses a tile whose size overflows it, at open.
    const char* reason32 = nullptr;
  };
  const Case cases[] = {
      {"huge_points.pcd", "cannot expand to that"},
      {"huge_ascii.pcd", "holds fewer values than its POINTS"},
      {"huge_tile.tif", "far larger than any surface tile needs", "Cannot handle zero tile size"},
      {"huge.sur", "cannot expand to that"},
      {"shared_strips.tif", "cannot expand to that"},
      // One zstd row under a predictor claiming 2^28 - 16 points: its start does not decode.
      {"predictor_row.tif", "does not decode its strip 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path file = dir / c.file;
    const std::string ext = zApi::PathText(file.extension());
    Loaded s;
    zStatus status;
    // Chooses the reader by extension: .pcd and .sur are read from memory, and everything else is
    // opened by path as a 16-bit TIFF.
    if (ext == ".pcd") status = LoadPcdFileBuffer(ReadAll(file), s, 0, nullptr, nullptr, nullptr);
    else if (ext == ".sur") status = LoadSurFileBuffer(ReadAll(file), s, nullptr);
    else status = LoadTif16bits(zApi::PathText(file), s, nullptr);
    // With 32-bit size_t, the tile case fails inside libtiff at open, so it reports
    // zERROR_NOT_FOUND and libtiff's own message instead of the reader's zERROR_FORMAT reason.
    if (sizeof(size_t) < 8 && c.reason32 != nullptr) {
      EXPECT_EQ(status, zERROR_NOT_FOUND);
      EXPECT_NE(LastDecodeError().find(c.reason32), std::string::npos) << LastDecodeError();
    } else {
      EXPECT_EQ(status, zERROR_FORMAT);
      EXPECT_NE(LastDecodeError().find(c.reason), std::string::npos) << LastDecodeError();
    }
    ExpectEmpty(s);
  }
}

TEST(NdZykHelper_Hostile, StripsSharingBytesCountOnce) {
  TempFolder dir;
  // 64 rows of 4096 zeros deflate to a few dozen bytes each: honest strips hold enough to decode,
  // the same strips all pointed at the first one's bytes do not.
  TiffSpec spec = Plane(16, SAMPLEFORMAT_INT, std::vector<double>(4096 * 64, 0.0), 4096, 64);
  spec.compression = COMPRESSION_ADOBE_DEFLATE;
  SurfaceFiles::WriteTiff(dir / "honest.tif", spec);
  Loaded s;
  ASSERT_EQ(LoadTif16bits(zApi::PathText(dir / "honest.tif"), s, nullptr), zOK) << LastDecodeError();
  // Every strip pointed at the first one's bytes (a little-endian file with 32-bit arrays).
  std::vector<uint8_t> bytes = ReadAll(dir / "honest.tif");
  // Reads an n-byte little-endian value at `at`.
  auto get = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | bytes[at + static_cast<size_t>(i)];
    return v;
  };
  // Bytes 4..7 of the header hold the first directory's offset. Its first two bytes are the entry
  // count, and each 12-byte entry holds tag, type, count and value or array offset.
  const uint32_t ifd = get(4, 4);
  uint32_t offsetsAt = 0, countsAt = 0;
  for (uint32_t e = 0; e < get(ifd, 2); ++e) {
    const size_t entry = ifd + 2 + 12 * e;
    // The strip offsets must be 64 LONG values. The rewrite below then only has to copy 4-byte
    // array slots.
    ASSERT_TRUE(get(entry, 2) != TIFFTAG_STRIPOFFSETS || (get(entry + 2, 2) == TIFF_LONG && get(entry + 4, 4) == 64));
    if (get(entry, 2) == TIFFTAG_STRIPOFFSETS) offsetsAt = get(entry + 8, 4);
    if (get(entry, 2) == TIFFTAG_STRIPBYTECOUNTS) countsAt = get(entry + 8, 4);
  }
  ASSERT_NE(offsetsAt, 0u);
  ASSERT_NE(countsAt, 0u);
  // Copies strip 0's offset and byte count into all 63 other slots. Every strip now points at the
  // same few dozen bytes, while the plane still needs 64 × 8192 bytes.
  for (size_t i = 1; i < 64; ++i) {
    std::copy_n(bytes.begin() + offsetsAt, 4, bytes.begin() + static_cast<std::ptrdiff_t>(offsetsAt + 4 * i));
    std::copy_n(bytes.begin() + countsAt, 4, bytes.begin() + static_cast<std::ptrdiff_t>(countsAt + 4 * i));
  }
  SurfaceFiles::WriteBytes(dir / "honest.tif", bytes);
  // Loads into the record still holding the honest surface. The shared bytes are counted once, so
  // 64 rows cannot be expanded from them.
  EXPECT_EQ(LoadTif16bits(zApi::PathText(dir / "honest.tif"), s, nullptr), zERROR_FORMAT);
  EXPECT_NE(LastDecodeError().find("cannot expand to that"), std::string::npos) << LastDecodeError();
}

// Every codec this libtiff writes, on surfaces that pack thousands of times smaller and on one that
// hardly packs: each loads as written. Flat zstd and LZMA strips pack far beyond any ratio a reader
// could assume for a codec.
TEST(NdZykHelper_Tiff, LoadsEveryCodecOnFlatNoisyAndNullSurfaces) {
  TempFolder dir;
  // EachCodecSurface writes codec.tif for each codec and test surface, then calls back. Each load
  // must return the written heights exactly.
  SurfaceFiles::EachCodecSurface(
      dir / "codec.tif", [&](const SurfaceFiles::TiffCodec& codec, const SurfaceFiles::CodecSurface& surface) {
        SCOPED_TRACE(std::string(codec.name) + ", " + surface.name);
        Loaded s;
        ASSERT_EQ(LoadTif16bits(zApi::PathText(dir / "codec.tif"), s, nullptr), zOK) << LastDecodeError();
        EXPECT_TRUE(s.Heights() == surface.heights);
      });
}

// Images past the 16 MiB of samples decoded before their memory is taken, in rows wider than the
// decoder's first try and in rows whose strip the 16 MiB end inside: each codec, with and without each
// predictor, loads as the plain file does. A predictor undoes its differences by whole rows only.
TEST(NdZykHelper_Tiff, LoadsEveryCodecAndPredictorPastTheFirstBudget) {
  TempFolder dir;
  const std::string file = zApi::PathText(dir / "large.tif");
  for (const uint16_t bits : {uint16_t{16}, uint16_t{32}}) {
    Loaded plain;
    const auto check = [&](const std::string& shape, const SurfaceFiles::TiffCodec& codec,
                           const std::string& predictor, const TiffSpec& spec) {
      SCOPED_TRACE(std::to_string(bits) + "-bit, " + shape + ", " + codec.name + ", " + predictor);
      // Only the uncompressed file of each shape loads into `plain`. The 32-bit comparisons
      // therefore rely on that file arriving before the compressed ones of the same shape.
      const bool first = codec.compression == COMPRESSION_NONE;
      Loaded loaded;
      Loaded& s = first ? plain : loaded;
      // For 32-bit files the samples are read as floats with no offset and unit steps.
      const zStatus status = bits == 16 ? LoadTif16bits(file, s, nullptr)
                                        : LoadTif32bits(file, true, {0, 0, 0}, {1, 1, 1}, s, nullptr, z64F_NULL);
      ASSERT_EQ(status, zOK) << LastDecodeError();
      // 16-bit samples are kept as counts, so they are checked against the samples themselves.
      // 32-bit float counts depend on the resolved range, so they are checked against the plain
      // file's counts and placement instead.
      if (bits == 16) {
        EXPECT_TRUE(s.Heights() == std::vector<int16_t>(spec.samples.begin(), spec.samples.end()));
      } else if (!first) {
        EXPECT_TRUE(s.Heights() == plain.Heights());
        EXPECT_EQ(s.offset.z, plain.offset.z);
        EXPECT_EQ(s.scale.z, plain.scale.z);
      }
    };
    SurfaceFiles::EachLargeSurface(dir / "large.tif", bits, check);
  }
}

// ---- intensity images ----

// Plain and deflated strips are read by the reader itself; tiles go through libtiff. Every strip
// layout (rows per strip, differencing, byte order) must give the surface the tiles give, bit for bit:
// counts, placement and bounds. The larger plane, plain and 32-bit, spans more than one of the pieces
// plain samples are read in; odd point counts split 32-bit samples unevenly between the heights'
// memory and the rest.
TEST(NdZykHelper_Tiff, StripsReadHereMatchTilesReadByLibtiff) {
  TempFolder dir;
  struct Kind {
    const char* name;
    uint16_t bits, format;
    double nullValue;
  };
  // The uint16 samples below run from roughly 16000 to 64000, past 32767. The int32 samples reach
  // about ±4.5 million, past 16 bits.
  const Kind kinds[] = {{"int16", 16, SAMPLEFORMAT_INT, z64F_NULL},
                        {"uint16 beyond 32767", 16, SAMPLEFORMAT_UINT, z64F_NULL},
                        {"float32", 32, SAMPLEFORMAT_IEEEFP, -9999},
                        {"int32 beyond 16 bits", 32, SAMPLEFORMAT_INT, -9999}};
  struct Layout {
    const char* name;
    int compression;
    uint16_t predictor;
    bool bigEndian;
    uint32_t rowsPerStrip;
  };
  // Rows per strip: 1, 7, and 100000, which exceeds any plane here and so makes one strip.
  // Predictor 2 is TIFF horizontal differencing, and COMPRESSION_DEFLATE is the older deflate
  // code.
  const Layout layouts[] = {{"plain, a row a strip", COMPRESSION_NONE, 1, false, 1},
                            {"plain, 7 rows a strip", COMPRESSION_NONE, 1, false, 7},
                            {"plain, one strip", COMPRESSION_NONE, 1, false, 100000},
                            {"plain, big-endian", COMPRESSION_NONE, 1, true, 3},
                            {"deflated", COMPRESSION_ADOBE_DEFLATE, 1, false, 8},
                            {"deflated, old code", COMPRESSION_DEFLATE, 1, false, 5},
                            {"deflated with differencing", COMPRESSION_ADOBE_DEFLATE, 2, false, 8},
                            {"deflated with differencing, big-endian", COMPRESSION_ADOBE_DEFLATE, 2, true, 16},
                            {"deflated, big-endian", COMPRESSION_ADOBE_DEFLATE, 1, true, 4}};
  // 37 × 23 = 851 and 261 × 519 = 135459 points, both odd. The larger plane is tried only with
  // 32-bit kinds and uncompressed layouts.
  for (const auto& [width, length] : {std::pair<uint32_t, uint32_t>{37, 23}, {261, 519}}) {
    const bool large = width > 100;
    for (const Kind& kind : kinds) {
      if (large && kind.bits == 16) continue;
      std::vector<double> samples(size_t{width} * length);
      for (size_t i = 0; i < samples.size(); ++i) {
        const double wave = std::sin(static_cast<double>(i) * 0.37) * 0.5 + std::cos(static_cast<double>(i / width) * 0.05);
        if (kind.bits == 16 && kind.format == SAMPLEFORMAT_INT) samples[i] = std::round(wave * 12000);
        else if (kind.bits == 16) samples[i] = std::round(40000 + wave * 16000);
        else if (kind.format == SAMPLEFORMAT_INT) samples[i] = std::round(wave * 3e6);
        else samples[i] = static_cast<float>(wave * 3.5 + 0.001 * static_cast<double>(i % 7));
      }
      // Point 5 gets the 32-bit null value. The float kinds also get NaN, both infinities and −0
      // at fixed places.
      samples[5] = kind.bits == 32 ? -9999 : samples[5];
      if (kind.format == SAMPLEFORMAT_IEEEFP) {
        samples[1] = NAN;
        samples[17] = INFINITY;
        samples[samples.size() - 2] = -INFINITY;
        samples[20] = -0.0;
      }
      auto load = [&](const fs::path& file, Loaded& s) {
        return kind.bits == 16 ? LoadTif16bits(zApi::PathText(file), s, nullptr)
                               : LoadTif32bits(zApi::PathText(file), kind.format == SAMPLEFORMAT_IEEEFP, {1, 2, 3}, {0.5, 0.25, 2},
                                               s, nullptr, kind.nullValue);
      };
      // The tiled file is the reference. Each strip layout below must match its counts and
      // placement bit for bit.
      TiffSpec tiled = Plane(kind.bits, kind.format, samples, width, length);
      tiled.tile = 16;
      SurfaceFiles::WriteTiff(dir / "tiled.tif", tiled);
      Loaded expected;
      ASSERT_EQ(load(dir / "tiled.tif", expected), zOK) << LastDecodeError();
      for (const Layout& layout : layouts) {
        if (large && layout.compression != COMPRESSION_NONE) continue;
        SCOPED_TRACE(std::string(kind.name) + ", " + layout.name + ", " + std::to_string(width) + " x " + std::to_string(length));
        TiffSpec spec = Plane(kind.bits, kind.format, samples, width, length);
        spec.compression = layout.compression;
        spec.predictor = layout.predictor;
        spec.bigEndian = layout.bigEndian;
        spec.rowsPerStrip = layout.rowsPerStrip;
        SurfaceFiles::WriteTiff(dir / "strips.tif", spec);
        Loaded s;
        ASSERT_EQ(load(dir / "strips.tif", s), zOK) << LastDecodeError();
        EXPECT_EQ(s.Heights(), expected.Heights());
        // Compares with memcmp so that −0 against 0 or different NaN bits count as differences.
        EXPECT_EQ(std::memcmp(&s.offset, &expected.offset, sizeof s.offset), 0);
        EXPECT_EQ(std::memcmp(&s.scale, &expected.scale, sizeof s.scale), 0);
        EXPECT_EQ(std::memcmp(&s.minimum, &expected.minimum, sizeof s.minimum), 0);
        EXPECT_EQ(std::memcmp(&s.maximum, &expected.maximum, sizeof s.maximum), 0);
      }
    }
  }
}

// Float counts are the same bits whichever kernels the processor runs (eight floats at a time, four,
// or one): each case's surface hashes to the value the one-at-a-time arithmetic gave. Specials sit
// inside and at the ends of the vector blocks.
uint64_t SurfaceHash(const Loaded& s) {
  // 64-bit FNV-1a over the counts, two bytes each, low byte first, and then the bit patterns of
  // the twelve placement and bound doubles.
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&](uint64_t v, int bytes) {
    for (int b = 0; b < bytes; ++b) {
      hash ^= (v >> (8 * b)) & 0xFF;
      hash *= 1099511628211ull;
    }
  };
  auto mixDouble = [&](double d) {
    uint64_t bits = 0;
    std::memcpy(&bits, &d, 8);
    mix(bits, 8);
  };
  for (int16_t count : s.Heights()) mix(static_cast<uint16_t>(count), 2);
  for (const zPoint3d64f* p : {&s.offset, &s.scale, &s.minimum, &s.maximum}) {
    mixDouble(p->x);
    mixDouble(p->y);
    mixDouble(p->z);
  }
  return hash;
}

TEST(NdZykHelper_Tiff, FloatCountsKeepTheirPinnedValues) {
  TempFolder dir;
  struct Case {
    const char* name;
    uint32_t width, length;
    bool specials;
    double nullValue;
    int compression;
    uint64_t hash;
  };
  // The deflated case must hash to the same value as the uncompressed 37 × 23 case with specials
  // and no null value. Compression must not change a single bit.
  const Case cases[] = {
      {"smooth, no null value", 261, 519, false, z64F_NULL, COMPRESSION_NONE, 5103448598355669442ull},
      {"NaN, infinities and -0, no null value", 37, 23, true, z64F_NULL, COMPRESSION_NONE, 3255760056837112495ull},
      {"NaN, infinities and a null value", 37, 23, true, -9999, COMPRESSION_NONE, 2311697866141498313ull},
      {"infinities in a large plane", 261, 519, true, z64F_NULL, COMPRESSION_NONE, 10877533690338334294ull},
      {"deflated, infinities", 37, 23, true, z64F_NULL, COMPRESSION_ADOBE_DEFLATE, 3255760056837112495ull}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<double> samples(size_t{c.width} * c.length);
    for (size_t i = 0; i < samples.size(); ++i)
      samples[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.013) * 2.75 + static_cast<double>(i % 11) * 1e-4);
    // Specials go at indices 0, 7, 16, 31, the middle and the end, chosen by index mod 3. In a 37
    // × 23 plane, 0 gets NaN, 7, 16, 31 and 850 get +∞, and the middle point 425 gets −∞.
    if (c.specials)
      for (size_t i : {size_t{0}, size_t{7}, size_t{16}, size_t{31}, samples.size() / 2, samples.size() - 1})
        samples[i] = i % 3 == 0 ? NAN : i % 3 == 1 ? INFINITY : -INFINITY;
    // −9999 at 40 and size − 5 is the null only in the case that names it. Otherwise it is an
    // ordinary sample.
    if (c.specials) {
      samples[9] = -0.0;
      samples[40] = -9999;
      samples[samples.size() - 5] = -9999;
    }
    TiffSpec spec = Plane(32, SAMPLEFORMAT_IEEEFP, samples, c.width, c.length);
    spec.compression = c.compression;
    spec.rowsPerStrip = 7;
    SurfaceFiles::WriteTiff(dir / "f.tif", spec);
    Loaded s;
    ASSERT_EQ(LoadTif32bits(zApi::PathText(dir / "f.tif"), true, {0.5, -1, 2}, {0.1, 0.1, 1}, s, nullptr, c.nullValue), zOK)
        << LastDecodeError();
    EXPECT_EQ(SurfaceHash(s), c.hash);
  }
}

// Each set of float kernels this processor runs, against the one-at-a-time arithmetic: blocks whose
// lengths fall on either side of every vector width, with a sample that is no value (NaN, an
// infinity, the null value) or an extreme at every place in them. The range and every count must be
// the same bits, also when the counts are written over their own samples.
TEST(NdZykHelper_Tiff, EveryFloatKernelGivesTheSameBits) {
  using detail::FloatKernel;
  constexpr float kNull = -9999.0f;
  const float specials[] = {NAN, INFINITY, -INFINITY, kNull, -0.0f, FLT_MAX, -FLT_MAX, FLT_TRUE_MIN, 2.5f};
  std::vector<FloatKernel> kernels;
  // Only the kernels this processor can run are compared. The scalar kernel is always the
  // reference.
  for (FloatKernel k : {FloatKernel::Vector, FloatKernel::Avx2, FloatKernel::Avx512})
    if (detail::RunsFloatKernel(k)) kernels.push_back(k);
  uint32_t seed = 12345;
  // A fixed-seed linear congruential generator, so every run draws the same samples.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  auto bytes = [](const std::vector<float>& v) { return reinterpret_cast<const uint8_t*>(v.data()); };
  auto same = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
  // The block lengths straddle the multiples of 8, 16, 32 and 64, so each special also lands in
  // remainder lanes.
  for (uint32_t n : {1u, 7u, 15u, 16u, 17u, 31u, 32u, 33u, 48u, 63u, 64u, 65u, 97u}) {
    std::vector<float> drawn(n);
    // The top 24 bits, shifted to −8388608..8388607 and scaled by 1e-3, give samples within about
    // ±8388.6.
    for (float& v : drawn) v = static_cast<float>(static_cast<int32_t>(next() >> 8) - (1 << 23)) * 1e-3f;
    for (float special : specials)
      for (uint32_t at = 0; at < n; ++at)
        for (bool hasNull : {false, true}) {
          std::vector<float> samples = drawn;
          samples[at] = special;
          // A range already holding other rows' samples, or none yet.
          const float startLow = at % 2 ? -1.0f : INFINITY, startHigh = at % 2 ? 1.0f : -INFINITY;
          float low = startLow, high = startHigh;
          detail::FloatRangeBy(FloatKernel::Scalar, bytes(samples), n, hasNull, kNull, low, high);
          // The counts' base and step as the reader takes them from a range.
          double base = 0, inverse = 1;
          // The base is the range's midpoint and the step spreads the range over 65534 counts. For
          // example, low −2 and high 4 give base 1 and step 6 / 65534. If the reciprocal of a tiny
          // step is not finite, the inverse falls back to 1.
          if (low <= high) {
            base = (static_cast<double>(low) + high) / 2;
            const double step = high > low ? (static_cast<double>(high) - low) / 65534.0 : 1.0;
            inverse = step > 0 && std::isfinite(1.0 / step) ? 1.0 / step : 1.0;
          }
          std::vector<int16_t> expected(n);
          detail::FloatCountsBy(FloatKernel::Scalar, bytes(samples), n, hasNull, kNull, base, inverse, expected.data());
          for (FloatKernel kernel : kernels) {
            SCOPED_TRACE("kernel " + std::to_string(static_cast<int>(kernel)) + ", " + std::to_string(n) +
                         " samples, special " + std::to_string(special) + " at " + std::to_string(at) +
                         (hasNull ? ", null value" : ""));
            float kernelLow = startLow, kernelHigh = startHigh;
            detail::FloatRangeBy(kernel, bytes(samples), n, hasNull, kNull, kernelLow, kernelHigh);
            // Compares the ends by their bits, so NaN or −0 results must match the scalar kernel
            // exactly.
            ASSERT_TRUE(same(kernelLow, low) && same(kernelHigh, high))
                << kernelLow << " to " << kernelHigh << " where " << low << " to " << high;
            std::vector<int16_t> counts(n);
            detail::FloatCountsBy(kernel, bytes(samples), n, hasNull, kNull, base, inverse, counts.data());
            ASSERT_EQ(counts, expected);
            std::vector<float> over = samples;
            // The int16 counts are written over the front of the float samples. A kernel must read
            // each sample before its bytes are overwritten.
            auto* inPlace = reinterpret_cast<int16_t*>(over.data());
            detail::FloatCountsBy(kernel, bytes(over), n, hasNull, kNull, base, inverse, inPlace);
            ASSERT_EQ(std::vector<int16_t>(inPlace, inPlace + n), expected) << "written over the samples";
          }
        }
  }
}

// Some writers deflate the last strip with all its rows although the image ends before them. The rows
// the image has load whole; the decoder's running out of room there is no reason to leave any unwritten.
TEST(NdZykHelper_Tiff, LastStripHoldingMoreRowsThanTheImage) {
  TempFolder dir;
  // 40 rows in strips of 8 make five strips. Relabelled as 37 rows, the last strip covers rows
  // 32..39, of which only 32..36 are kept.
  constexpr uint32_t kWidth = 300, kRows = 40, kShown = 37;
  std::vector<double> samples(size_t{kWidth} * kRows);
  for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<double>(i % kWidth) - 150;
  TiffSpec spec = Plane(16, SAMPLEFORMAT_INT, samples, kWidth, kRows);
  spec.compression = COMPRESSION_ADOBE_DEFLATE;
  spec.rowsPerStrip = 8;
  SurfaceFiles::WriteTiff(dir / "full.tif", spec);
  // The image length tag (257) says 37 rows: the fifth strip holds 8 where 5 are wanted.
  std::vector<uint8_t> bytes = ReadAll(dir / "full.tif");
  // The directory offset sits at byte 4. These copies take the file's little-endian fields in host
  // byte order.
  uint32_t ifd = 0;
  std::memcpy(&ifd, &bytes[4], 4);
  uint16_t entries = 0;
  std::memcpy(&entries, &bytes[ifd], 2);
  bool patched = false;
  for (uint16_t e = 0; e < entries; ++e) {
    uint8_t* entry = &bytes[ifd + 2 + size_t{e} * 12];
    uint16_t tag = 0, type = 0;
    std::memcpy(&tag, entry, 2);
    std::memcpy(&type, entry + 2, 2);
    if (tag != TIFFTAG_IMAGELENGTH) continue;
    // A one-value entry keeps its value inline at entry + 8, as 2 bytes for SHORT and 4 for LONG.
    if (type == TIFF_SHORT) {
      const uint16_t v = kShown;
      std::memcpy(entry + 8, &v, 2);
    } else {
      const uint32_t v = kShown;
      std::memcpy(entry + 8, &v, 4);
    }
    patched = true;
  }
  ASSERT_TRUE(patched);
  SurfaceFiles::WriteBytes(dir / "short.tif", bytes);
  Loaded s;
  ASSERT_EQ(LoadTif16bits(zApi::PathText(dir / "short.tif"), s, nullptr), zOK) << LastDecodeError();
  ASSERT_EQ(s.length, kShown);
  const auto h = s.Heights();
  // Every point is its column minus 150. The 37 kept rows must all be written, including the five
  // taken from the last strip.
  for (size_t i = 0; i < h.size(); ++i) ASSERT_EQ(h[i], static_cast<int16_t>(samples[i])) << "point " << i;
}

TEST(NdZykHelper_Intensity, BmpAndPngJoinTheHeights) {
  TempFolder dir;
  const std::vector<uint8_t> grey{0, 50, 100, 150, 200, 255};
  // Written as 8-bit and 24-bit BMP and as PNG. The upper-case .BMP must load too.
  SurfaceFiles::WriteBmp(dir / "a.bmp", 3, 2, grey, 8);
  SurfaceFiles::WriteBmp(dir / "b.BMP", 3, 2, grey, 24);
  SurfaceFiles::WritePng(dir / "c.png", 3, 2, grey);
  SurfaceFiles::WritePng(dir / "small.png", 2, 2, {1, 2, 3, 4});
  for (const char* name : {"a.bmp", "b.BMP", "c.png"}) {
    SCOPED_TRACE(name);
    Loaded s;
    // The surface has no intensity until the image is attached. The heights must not change.
    ASSERT_EQ(LoadSrfFileBuffer(Srf(false, false), s, nullptr), zOK);
    ASSERT_EQ(LoadIntensityBmp(zApi::PathText(dir / name), s, nullptr), zOK) << LastDecodeError();
    EXPECT_EQ(s.Intensities(), grey);
    EXPECT_EQ(s.hasIntensity, 1);
    EXPECT_EQ(s.Heights(), kHeights);
  }
  Loaded s;
  ASSERT_EQ(LoadSrfFileBuffer(Srf(false, true), s, nullptr), zOK);
  // A 2 × 2 image does not match the 3 × 2 surface and is refused with zERROR_PARAMETER. A missing
  // file and a cut BMP give zERROR_NOT_FOUND.
  EXPECT_EQ(LoadIntensityBmp(zApi::PathText(dir / "small.png"), s, nullptr), zERROR_PARAMETER);
  EXPECT_EQ(LoadIntensityBmp(zApi::PathText(dir / "none.png"), s, nullptr), zERROR_NOT_FOUND);
  SurfaceFiles::WriteBytes(dir / "cut.bmp", {'B', 'M', 0, 0});
  EXPECT_EQ(LoadIntensityBmp(zApi::PathText(dir / "cut.bmp"), s, nullptr), zERROR_NOT_FOUND);
  // A refused image leaves the surface as it was.
  EXPECT_EQ(s.Heights(), kHeights);
  EXPECT_EQ(s.Intensities(), kIntensities);
}

TEST(NdZykHelper_Intensity, SixteenBitPngSamplesAsStored) {
  TempFolder dir;
  // 8-bit values written at 16 bits (v * 257), as image tools scale them: each reads back as v.
  const std::vector<uint8_t> grey{0, 16, 128, 200, 255, 1};
  std::vector<uint16_t> wide;
  // For example, 200 × 257 = 51400 and 255 × 257 = 65535.
  for (uint8_t v : grey) wide.push_back(static_cast<uint16_t>(v * 257));
  SurfaceFiles::WritePng16(dir / "g16.png", 3, 2, wide);
  Loaded s;
  ASSERT_EQ(LoadSrfFileBuffer(Srf(false, false), s, nullptr), zOK);
  ASSERT_EQ(LoadIntensityBmp(zApi::PathText(dir / "g16.png"), s, nullptr), zOK) << LastDecodeError();
  EXPECT_EQ(s.Intensities(), grey);
  // A cut 16-bit image is refused and leaves the surface alone.
  std::vector<uint8_t> bytes = ReadAll(dir / "g16.png");
  // Drops the last 20 bytes.
  bytes.resize(bytes.size() - 20);
  SurfaceFiles::WriteBytes(dir / "cut16.png", bytes);
  EXPECT_EQ(LoadIntensityBmp(zApi::PathText(dir / "cut16.png"), s, nullptr), zERROR_NOT_FOUND);
  EXPECT_EQ(s.Intensities(), grey);
}

TEST(NdZykHelper_Text, Utf8ToUtf16) {
  // A four-byte sequence becomes a surrogate pair. A stray byte and a sequence cut at the end each
  // become U+FFFD, and the rest of the text is still decoded.
  EXPECT_EQ(Utf8ToUtf16("a\xc3\xbc\xe2\x82\xac\xf0\x9f\x98\x80"), (std::u16string{u'a', 0xFC, 0x20AC, 0xD83D, 0xDE00}));
  EXPECT_EQ(Utf8ToUtf16("\xff" "b\xc3"), (std::u16string{0xFFFD, u'b', 0xFFFD}));
}

} // namespace

// Loading files through the tool: the reader chosen by the extension, TIFF placement from the tags
// or the Custom Config, the statuses and messages of failures, and the outputs each kind goes to.
#include <fstream>
#include <iterator>
#include <limits>
#include <gmock/gmock.h>
#include <tiffio.h>

#include "LoadFixtures.h"
#include "OutputWriter.h"
#include "surfacefiles/SurfaceFiles.h"
#include <zApi/zSystemPath.h>

namespace {

using namespace LoadTesting;
using ::testing::Contains;
using ::testing::HasSubstr;

// Builds a 3 x 2 single-image description. The samples vector must hold six values, or eighteen
// when samplesPerPixel is later set to 3. With tags, GeoTags(0.1, 0.1, 2, 5, 7, 3) gives scale
// (0.1, 0.1, 2) and offset (5, 7, 3), as the info line checked in the 16-bit test spells out.
SurfaceFiles::TiffSpec Spec(uint16_t bits, uint16_t format, std::vector<double> samples, bool tags) {
  SurfaceFiles::TiffSpec spec;
  spec.width = 3;
  spec.length = 2;
  spec.bits = bits;
  spec.sampleFormat = format;
  spec.samples = std::move(samples);
  if (tags) spec.tags = SurfaceFiles::GeoTags(0.1, 0.1, 2, 5, 7, 3);
  return spec;
}

// Load takes a name relative to the harness folder and returns the status of that load alone, so
// every call both loads and reports.
struct Loader : LoadHarness {
  // Loads `name` of the harness folder through the tool, with the local options given first.
  int Load(const std::string& name) {
    Tool().LoadSurfaceFile((dir / name).string());
    return Tool().LoadStatus();
  }
};

// Sample format 3 is IEEE float, 2 is signed integer and 1 is unsigned integer, as the TIFF
// SampleFormat tag defines them.
TEST(SurfaceDataLoad_Files, ThirtyTwoBitPlacementFromTagsOrCustomConfig) {
  Loader h;
  SurfaceFiles::WriteTiff(h.dir / "f.tif", Spec(32, 3, {1.5, 2, 2.5, 3, 3.5, 4}, true));
  SurfaceFiles::WriteTiff(h.dir / "i.tif", Spec(32, 2, {1, 2, 3, 4, 5, 6}, true));
  SurfaceFiles::WriteTiff(h.dir / "bare.tif", Spec(32, 2, {1, 2, 3, 4, 5, 6}, false));

  // Float: x and y from the tags, z in millimetres as stored.
  ASSERT_EQ(h.Load("f.tif"), 1);
  // The later checks reuse s after each Load, so they read the tool's surface as it stands after
  // the most recent load.
  const auto& s = h.Tool().LoadedSurface();
  EXPECT_EQ(s.offset.x, 5.0);
  EXPECT_EQ(s.offset.y, 7.0);
  EXPECT_EQ(s.scale.x, 0.1);
  // The minimum and maximum z are the smallest and largest samples, 1.5 and 4, unchanged because
  // float z is not put through the tag scale.
  EXPECT_NEAR(s.minimum.z, 1.5, 1e-4);
  EXPECT_NEAR(s.maximum.z, 4.0, 1e-4);
  // Integers: z through the tags' scale and offset: 1 * 2 + 3 .. 6 * 2 + 3.
  ASSERT_EQ(h.Load("i.tif"), 1);
  EXPECT_EQ(s.offset.z, 3.0);
  EXPECT_EQ(s.scale.z, 2.0);
  EXPECT_EQ(s.minimum.z, 5.0);
  EXPECT_EQ(s.maximum.z, 15.0);
  // Custom Config replaces the tags, z included.
  h.LocalGroup().customConfig = true;
  h.LocalGroup().zOffset = -1.0;
  h.LocalGroup().zScale = 0.5;
  h.LocalGroup().xOffset = 100.0;
  ASSERT_EQ(h.Load("i.tif"), 1);
  // The x offset from the Custom Config, 100, replaces the tags' 5.
  EXPECT_EQ(s.offset.x, 100.0);
  // The z from the Custom Config is the largest sample 6 times 0.5 minus 1, which is 2, not the 15
  // the tags gave.
  EXPECT_EQ(s.maximum.z, 6 * 0.5 - 1.0);
  // Without tags and Custom Config a 32-bit integer file has no placement.
  h.LocalGroup().customConfig = false;
  EXPECT_EQ(h.Load("bare.tif"), -997);
  EXPECT_THAT(h.UserErrors(), Contains("32-bit TIFF requires GeoTIFF metadata or Custom Config (scale and offset)."));
  // The failed load also clears the surface of the earlier successful loads: there are no heights,
  // and the x scale falls back to 1 instead of the tags' 0.1.
  EXPECT_EQ(s.heights, nullptr);
  EXPECT_EQ(s.scale.x, 1.0);
}

TEST(SurfaceDataLoad_Files, SixteenBitKeepsOrPlacesItsBounds) {
  Loader h;
  SurfaceFiles::WriteTiff(h.dir / "plain.tif", Spec(16, 2, {-4, 2, 3, 4, 5, 9}, false));
  SurfaceFiles::WriteTiff(h.dir / "geo.tif", Spec(16, 2, {-4, 2, 3, 4, 5, 9}, true));
  ASSERT_EQ(h.Load("plain.tif"), 1);
  const auto& s = h.Tool().LoadedSurface();
  // Without tags, z is kept as stored with offset 0, and x runs from column 0 to column 2 at scale
  // 1.
  EXPECT_EQ(s.offset.z, 0.0);
  EXPECT_EQ(s.minimum.z, -4.0);
  EXPECT_EQ(s.maximum.x, 2.0);
  ASSERT_EQ(h.Load("geo.tif"), 1);
  // With the tags, x runs to 5 + 2 * 0.1 = 5.2 and y to 7 + 1 * 0.1 = 7.1.
  EXPECT_DOUBLE_EQ(s.maximum.x, 5.2);
  EXPECT_DOUBLE_EQ(s.maximum.y, 7.1);
  EXPECT_EQ(s.minimum.z, -4 * 2 + 3.0);
  EXPECT_EQ(s.maximum.z, 9 * 2 + 3.0);
  // Exactly one info line with this text must be logged for the tagged load.
  EXPECT_EQ(h.InfoLines("TIFF type=Int16  [using tag]  tag offset=(5, 7, 3)  scale=(0.1, 0.1, 2)"), 1u);
}

// Unsigned 16-bit values above 32767 keep their heights through the tags' placement.
TEST(SurfaceDataLoad_Files, SixteenBitUnsignedKeepsItsHeightsUnderTheTags) {
  Loader h;
  // 40000, 65534, 32768 and 50000 do not fit a signed 16-bit count, so the stored counts and the
  // surface's own z scale and offset must still reproduce them.
  const std::vector<double> values{0, 40000, 65534, 32768, 123, 50000};
  SurfaceFiles::WriteTiff(h.dir / "u.tif", Spec(16, 1, values, true)); // scale z 2, offset z 3
  ASSERT_EQ(h.Load("u.tif"), 1);
  const auto& s = h.Tool().LoadedSurface();
  const auto* counts = static_cast<const int16_t*>(zArray2_Data(s.heights));
  for (size_t i = 0; i < values.size(); ++i) {
    // -32768 is the count that the empty-surface test below fills a surface with, so no real
    // height may land on it.
    ASSERT_NE(counts[i], -32768) << i;
    // The stored count is compared through the loaded scale and offset, not one by one; for
    // example, 40000 must come out as 40000 * 2 + 3 = 80003.
    EXPECT_EQ(s.offset.z + counts[i] * s.scale.z, values[i] * 2 + 3) << i;
  }
  // The smallest sample 0 gives 3, and the largest 65534 gives 131071.
  EXPECT_EQ(s.minimum.z, 3.0);
  EXPECT_EQ(s.maximum.z, 65534 * 2 + 3.0);
  EXPECT_EQ(s.offset.x, 5.0);
  EXPECT_EQ(s.scale.y, 0.1);
}

// A placement the tags cannot give is refused at load with the file and the tag named; the Custom
// Config, which replaces the tags, still loads such a file.
TEST(SurfaceDataLoad_Files, UnusableTagPlacementsAreRefused) {
  const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::vector<SurfaceFiles::TiffTag> tags;
    const char* says;
  };
  // Each case breaks one tag value. The messages give the axis and the value as read.
  const Case cases[] = {
      {"NaN X scale", SurfaceFiles::GeoTags(nan, 0.1, 1, 0, 0, 0), "gives the X scale nan"},
      {"infinite Y scale", SurfaceFiles::GeoTags(0.1, inf, 1, 0, 0, 0), "gives the Y scale inf"},
      {"zero X scale", SurfaceFiles::GeoTags(0, 0.1, 1, 0, 0, 0), "gives the X scale 0"},
      {"negative Y scale", SurfaceFiles::GeoTags(0.1, -0.1, 1, 0, 0, 0), "gives the Y scale -0.1"},
      {"scale reaching infinity", SurfaceFiles::GeoTags(1e308, 0.1, 1, 1e308, 0, 0), "far corner"},
      {"NaN tie point", SurfaceFiles::GeoTags(0.1, 0.1, 1, 0, nan, 0), "gives the Y offset nan"},
      {"infinite Z scale", SurfaceFiles::GeoTags(0.1, 0.1, inf, 0, 0, 0), "gives the Z scale inf"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh Loader is made for each bit depth, so the customConfig switched on at the end of one
    // pass does not carry into the next.
    for (uint16_t bits : {16, 32}) {
      Loader h;
      auto spec = Spec(bits, 2, {1, 2, 3, 4, 5, 6}, false);
      // Spec was built without tags, and the broken set is put in its place.
      spec.tags = c.tags;
      SurfaceFiles::WriteTiff(h.dir / "bad.tif", spec);
      EXPECT_EQ(h.Load("bad.tif"), -997);
      EXPECT_EQ(h.Tool().LoadedSurface().heights, nullptr);
      const std::vector<std::string> errors = h.UserErrors();
      ASSERT_FALSE(errors.empty());
      // The last user error must start with the file name, then the complaint.
      EXPECT_THAT(errors.back(), HasSubstr("bad.tif: "));
      EXPECT_THAT(errors.back(), HasSubstr(c.says));
      // With the Custom Config on, the bad tags are no longer read, so the same file loads.
      h.LocalGroup().customConfig = true;
      EXPECT_EQ(h.Load("bad.tif"), 1);
    }
  }
  // A Z scale of 0 still reads as 1.
  Loader h;
  auto spec = Spec(16, 2, {1, 2, 3, 4, 5, 6}, false);
  spec.tags = SurfaceFiles::GeoTags(0.1, 0.1, 0, 0, 0, 0);
  SurfaceFiles::WriteTiff(h.dir / "z0.tif", spec);
  ASSERT_EQ(h.Load("z0.tif"), 1);
  EXPECT_EQ(h.Tool().LoadedSurface().scale.z, 1.0);
}

// Failures are told in words: which file, and what is wrong with it.
TEST(SurfaceDataLoad_Files, FailuresSayWhatIsWrongWithWhichFile) {
  Loader h;
  // One strip of 6 pixels whose position is moved far past the end of the file.
  auto spec = Spec(16, 2, {1, 2, 3, 4, 5, 6}, true);
  // Two rows per strip put the whole 3 x 2 image into one strip of 6 pixels * 2 bytes = 12 bytes,
  // which matches the expected range 1000000000 to 1000000012.
  spec.rowsPerStrip = 2;
  SurfaceFiles::WriteTiff(h.dir / "far.tif", spec);
  std::vector<uint8_t> bytes;
  {
    std::ifstream in(h.dir / "far.tif", std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The bytes are read as a little-endian TIFF: bytes 4 to 7 hold the position of the first
  // directory. The top byte is cast so that shifting it by 24 stays unsigned.
  const uint32_t ifd = bytes[4] | bytes[5] << 8 | bytes[6] << 16 | static_cast<uint32_t>(bytes[7]) << 24;
  const uint32_t entries = bytes[ifd] | bytes[ifd + 1] << 8;
  bool moved = false;
  for (uint32_t e = 0; e < entries; ++e) {
    // Each directory entry is 12 bytes after the 2-byte entry count: tag, type, count and a 4-byte
    // value.
    const size_t at = ifd + 2 + 12 * e;
    if ((bytes[at] | bytes[at + 1] << 8) != TIFFTAG_STRIPOFFSETS) continue;
    // With a single strip, the 4-byte value field holds the strip position itself, so overwriting
    // it in place moves the strip.
    bytes[at + 8] = 0x00;
    bytes[at + 9] = 0xCA;
    bytes[at + 10] = 0x9A;
    bytes[at + 11] = 0x3B; // 1e9
    moved = true;
  }
  // If the strip-offsets tag is not found, the case below would test nothing, so the test stops
  // here.
  ASSERT_TRUE(moved);
  SurfaceFiles::WriteBytes(h.dir / "far.tif", bytes);
  // Eighteen samples are three per pixel for the six pixels, which the reader refuses as a pixel
  // format.
  auto rgb = Spec(16, 2, std::vector<double>(18, 1.0), false);
  rgb.samplesPerPixel = 3;
  SurfaceFiles::WriteTiff(h.dir / "rgb.tif", rgb);
  // A folder carrying a srf name checks that a directory is told apart from a file.
  fs::create_directory(h.dir / "folder.srf");
  TlPryxTest::WriteText(h.dir / "empty.srf", "");
  TlPryxTest::WriteText(h.dir / "junk.xyz", "1 2 3");
  struct Case {
    const char* name;
    int status;
    const char* userError;
  };
  // Each case gives the status the load must return, and a part of one user error it must log.
  const Case cases[] = {
      {"far.tif", -993, "far.tif has strip 0 at bytes 1000000000 to 1000000012, past the end of the file ("},
      {"rgb.tif", -999, "Failed to read TIFF file or unsupported pixel format. (rgb.tif has 3 samples per pixel"},
      {"missing.tif", -999, "Failed to read TIFF file or unsupported pixel format. (missing.tif does not exist)"},
      {"missing.srf", -999, "missing.srf cannot be read: there is no such file"},
      {"folder.srf", -999, "folder.srf cannot be read: it is a folder"},
      {"empty.srf", -999, "empty.srf cannot be read: it is empty"},
      {"junk.xyz", -997, "junk.xyz: no surface reader for the extension \"xyz\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(h.Load(c.name), c.status);
    EXPECT_THAT(h.UserErrors(), Contains(HasSubstr(c.userError)));
  }
}

// A surface beyond the point limit is refused from its header, and the log line names the tool and the
// file.
TEST(SurfaceDataLoad_Files, SurfacesBeyondThePointLimitAreRefusedNamingToolAndFile) {
  Loader h;
  // The header is the tag ZSRF followed by four little-endian 32-bit words. A 20000 x 20000 grid
  // claims 400,000,000 points.
  std::string header = "ZSRF";
  for (const uint32_t v : {1u, 20000u, 20000u, 0u}) // version, width, length, flags
    for (int i = 0; i < 4; ++i) header.push_back(static_cast<char>(v >> (8 * i)));
  header.append(56, '\0'); // placement, packed size and checksum: never reached
  TlPryxTest::WriteText(h.dir / "big.srf", header);
  EXPECT_EQ(h.Load("big.srf"), -993);
  std::vector<std::string> lines;
  // Each user-error log line is joined as function, colon, text, so the check below sees the
  // tool's name in front of the message.
  for (const auto& record : h.runner->Logs())
    if (record.level == Tl::Logging::LevelUserError) lines.push_back(record.function + ": " + record.text);
  EXPECT_THAT(lines, Contains("SurfaceDataLoad: big.srf claims 20000 x 20000 points, more than a surface holds"));
}

TEST(SurfaceDataLoad_Files, FailuresLeaveNoSurface) {
  Loader h;
  WriteSrf(h.dir / "good.srf", SmallSurface(true));
  TlPryxTest::WriteText(h.dir / "empty.srf", "");
  TlPryxTest::WriteText(h.dir / "cut.srf", "ZSRF1234");
  auto rgb = Spec(16, 2, std::vector<double>(18, 1.0), false);
  rgb.samplesPerPixel = 3;
  SurfaceFiles::WriteTiff(h.dir / "rgb.tif", rgb);
  WriteSrf(h.dir / "mixed.Srf", SmallSurface(false));
  struct Case {
    const char* name;
    int status;
    const char* userError;
  };
  // A null userError means only the status and the cleared surface are checked for that case.
  const Case cases[] = {
      {"empty.srf", -999, nullptr},
      {"cut.srf", -993, "cut.srf is too short for a srf file"},
      {"missing.srf", -999, nullptr},
      {"rgb.tif", -999, "Failed to read TIFF file or unsupported pixel format."},
      {"mixed.Srf", -997, nullptr},
      {"nodot", -999, "Failed to find the file ("},
      {"junk.xyz", -999, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // good.srf is loaded before each case, so a surface is present that the failing load must then
    // remove.
    ASSERT_EQ(h.Load("good.srf"), 1);
    EXPECT_EQ(h.Load(c.name), c.status);
    EXPECT_EQ(h.Tool().LoadedSurface().heights, nullptr);
    EXPECT_EQ(h.Tool().LoadedSurface().intensity, nullptr);
    EXPECT_EQ(h.Tool().LoadedSurface().hasIntensity, 0);
    if (c.userError) {
      EXPECT_THAT(h.UserErrors(), Contains(HasSubstr(c.userError)));
    }
  }
}

TEST(SurfaceDataLoad_Files, PointCloudsGoOutOnRawSurface) {
  LoadHarness h;
  // Each point is x, y, z and intensity, as the checks on point 1 (z 2, intensity 6) read them.
  const std::vector<SurfaceFiles::PcdPoint> points{{0, 0, 1, 5}, {1, 0, 2, 6}};
  // The file is 2 points wide and 1 long. The extension is upper case on purpose, to test that it
  // is still decoded as PCD.
  SurfaceFiles::WriteBytes(h.dir / "c.PCD", SurfaceFiles::PcdBytes(points, 2, 1, "binary_compressed", true));
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/FormatLocal", "pcd"), 1);
  EXPECT_TRUE(h.LocalGroup().FileList().empty()); // "PCD" is not listed under "pcd"...
  h.Tool().LoadSurfaceFile((h.dir / "c.PCD").string()); // ...but decodes like it
  EXPECT_EQ(h.Tool().LoadStatus(), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/AutoLoad", false), 1);
  // A point-cloud load offers RawSurface in place of Surface.
  EXPECT_NE(h.runner->FindOutput("RawSurface"), nullptr);
  EXPECT_EQ(h.runner->FindOutput("Surface"), nullptr);
  ASSERT_EQ(h.Run(), 1);
  zObject msg = h.LastMessage("RawSurface");
  ASSERT_TRUE(TvPointCloudMsg_Is(msg));
  EXPECT_EQ(TvPointCloudMsg_Width(msg), 2u);
  EXPECT_EQ(TvPointCloudMsg_Length(msg), 1u);
  // Point 1 keeps its z of 2 and its intensity of 6 through the message.
  EXPECT_EQ(TvPointCloudMsg_Points(msg)[1].z, 2.0f);
  ASSERT_TRUE(TvPointCloudMsg_HasIntensity(msg));
  EXPECT_EQ(TvPointCloudMsg_Intensity(msg)[1], 6);
}

TEST(SurfaceDataLoad_Files, TiffAsPointCloudSwapsTheOutputs) {
  LoadHarness h;
  // A float TIFF with three samples per pixel is refused as a surface, yet here it loads as a
  // point cloud.
  auto spec = Spec(32, 3, std::vector<double>(18, 1.0), false);
  spec.samplesPerPixel = 3;
  SurfaceFiles::WriteTiff(h.dir / "p.tif", spec);
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/FormatLocal", "tif"), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/LoadTifAsPointCloud", true), 1);
  // Setting the operation to Load performs the load itself, so the status is already 1 without a
  // LoadSurfaceFile call.
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1);
  EXPECT_EQ(h.Tool().LoadStatus(), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/AutoLoad", false), 1);
  EXPECT_NE(h.runner->FindOutput("RawSurface"), nullptr);
  // The RawSurface output carries the point-cloud data type.
  EXPECT_EQ(h.runner->FindOutput("RawSurface")->DataFormat(), TlPipe::PipeDataType::PointCloud);
  EXPECT_EQ(h.runner->FindOutput("Surface"), nullptr);
  // Turning the option off brings Surface back and removes RawSurface.
  ASSERT_EQ(h.Set("LoadFileLocal/LoadTifAsPointCloud", false), 1);
  EXPECT_NE(h.runner->FindOutput("Surface"), nullptr);
  EXPECT_EQ(h.runner->FindOutput("RawSurface"), nullptr);
}

TEST(SurfaceDataLoad_Files, IntensityImageJoinsATiff) {
  Loader h;
  SurfaceFiles::WriteTiff(h.dir / "h.tif", Spec(16, 2, {1, 2, 3, 4, 5, 6}, true));
  SurfaceFiles::WriteBmp(h.dir / "i.bmp", 3, 2, {10, 20, 30, 40, 50, 60});
  SurfaceFiles::WriteBmp(h.dir / "small.bmp", 2, 2, {10, 20, 30, 40});
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityFolderPath", h.dir.Path().string()), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityEnabled", true), 1);
  // small.bmp is 2 x 2 against the 3 x 2 heights, so it is refused.
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityFile", "small.bmp"), 1);
  EXPECT_EQ(h.Load("h.tif"), 1); // a refused image keeps the heights and the status
  EXPECT_THAT(h.UserErrors(), Contains("Intensity BMP size does not match surface size."));
  // The refused image leaves the surface without intensity.
  EXPECT_EQ(h.Tool().LoadedSurface().hasIntensity, 0);
  // i.bmp matches the 3 x 2 heights and is attached.
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityFile", "i.bmp"), 1);
  EXPECT_EQ(h.Load("h.tif"), 1);
  EXPECT_EQ(h.Tool().LoadedSurface().hasIntensity, 1);
}

// A folder named in Latin, Greek and CJK letters at once, which no ANSI code page of Windows holds:
// each reader (TIFF tags and samples, PNG intensity, srf) opens its file through the system's path.
TEST(SurfaceDataLoad_Files, FilesInAFolderNamedInAnyScript) {
  Loader h;
  // Each name with letters outside ASCII goes through zApi::SystemPath before it is used as a
  // path.
  const fs::path folder = h.dir.Path() / zApi::SystemPath("Prüfung données Δοκιμή 測定");
  fs::create_directories(folder);
  SurfaceFiles::WriteTiff(folder / zApi::SystemPath("höhe.tif"), Spec(32, 3, {1.5, 2, 2.5, 3, 3.5, 4}, true));
  SurfaceFiles::WriteTiff(folder / "h.tif", Spec(16, 2, {1, 2, 3, 4, 5, 6}, false));
  SurfaceFiles::WritePng(folder / zApi::SystemPath("grau ü.png"), 3, 2, {10, 20, 30, 40, 50, 60});
  WriteSrf(folder / zApi::SystemPath("fläche.srf"), SmallSurface(true));
  // The tool takes paths as text, so the folder is turned back into text and file names are
  // appended to it.
  const std::string text = zApi::PathText(folder);

  h.Tool().LoadSurfaceFile(text + "/höhe.tif");
  ASSERT_EQ(h.Tool().LoadStatus(), 1) << testing::PrintToString(h.UserErrors());
  EXPECT_EQ(h.Tool().LoadedSurface().offset.x, 5.0); // from the GeoTIFF tags
  EXPECT_NEAR(h.Tool().LoadedSurface().minimum.z, 1.5, 1e-4);

  h.Local(folder);
  // The intensity folder is given as the same text form the loads use.
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityFolderPath", text), 1) << h.lastError;
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityEnabled", true), 1) << h.lastError;
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityFile", "grau ü.png"), 1) << h.lastError;
  h.Tool().LoadSurfaceFile(text + "/h.tif");
  ASSERT_EQ(h.Tool().LoadStatus(), 1) << testing::PrintToString(h.UserErrors());
  EXPECT_EQ(h.Tool().LoadedSurface().hasIntensity, 1) << testing::PrintToString(h.UserErrors());

  h.Tool().LoadSurfaceFile(text + "/fläche.srf");
  ASSERT_EQ(h.Tool().LoadStatus(), 1) << testing::PrintToString(h.UserErrors());
  // 1.25 is the x offset that SmallSurface(true) writes into the srf, which shows the srf header
  // was read.
  EXPECT_EQ(h.Tool().LoadedSurface().offset.x, 1.25);
}

TEST(SurfaceDataLoad_Files, UnknownExtensionFailsAfterTheStatus) {
  LoadHarness h;
  // The tool's default SurfaceData folder must exist on the harness drives for LocalMode to be
  // set.
  fs::create_directories(h.drives.Native("C:/TlTools/SurfaceData"));
  ASSERT_EQ(h.Set("LocalMode", true), 1) << h.lastError;
  // With no file loaded there is no extension to choose a reader, so the run fails. The status
  // output is still 1, and no Surface message is sent.
  ASSERT_EQ(h.Run(), -996); // nothing loaded yet: no extension
  EXPECT_EQ(h.LastStatus(), 1.0);
  EXPECT_EQ(h.Count("Surface"), 0u);
}

TEST(SurfaceDataLoad_Files, AnEmptySurfaceIsSentWithoutABox) {
  LoadHarness h;
  TlPryx::SurfaceImage allNull = SmallSurface(false);
  // All six points are set to -32768, the count this test uses for a point with no height.
  allNull.heights.assign(6, -32768);
  WriteSrf(h.dir / "n.srf", allNull);
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1);
  ASSERT_EQ(h.Run(), 1);
  // With no height present there is no extent to report, so the message carries no bounding box.
  EXPECT_FALSE(TvDataMsg_HasBoundingBox(h.LastMessage("Surface")));
}

TEST(SurfaceDataLoad_Files, SwitchingTheSourceDropsTheSurface) {
  LoadHarness h;
  WriteSrf(h.dir / "a.srf", SmallSurface(false));
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1);
  // Setting the operation to Load has loaded a.srf from the local folder.
  ASSERT_NE(h.Tool().LoadedSurface().heights, nullptr);
  EXPECT_TRUE(h.Tool().LoadParams().loadFileLocal.Used());
  EXPECT_FALSE(h.Tool().LoadParams().loadFileWorkspace.Used());
  // Leaving local mode drops the loaded surface and switches the parameter group in use to the
  // workspace one. The srf extension stays.
  ASSERT_EQ(h.Set("LocalMode", false), 1);
  EXPECT_EQ(h.Tool().LoadedSurface().heights, nullptr);
  EXPECT_FALSE(h.Tool().LoadParams().loadFileLocal.Used());
  EXPECT_TRUE(h.Tool().LoadParams().loadFileWorkspace.Used());
  EXPECT_EQ(h.Tool().SurfaceExtension(), "srf");
}

// What tlpryx writes (TIFF with its tags, srf) loads back with the same heights, offsets and scales.
TEST(SurfaceDataLoad_Files, SurfacesTheHostWritesLoadBack) {
  Loader h;
  TlPryx::SurfaceImage written = SmallSurface(true);
  // The heights cover both ends of the 16-bit range, -32768, zero and a negative value, so each
  // must survive the write and the read.
  written.heights = {-32767, 32767, -32768, 0, 1234, -5};
  // The host writes both S_0.srf and S_0.tif from one surface.
  TlPryx::WriteSurfaceFiles(h.dir.Path(), "S_0", written);
  ASSERT_EQ(h.Load("S_0.srf"), 1);
  const auto& s = h.Tool().LoadedSurface();
  const auto* heights = static_cast<const int16_t*>(zArray2_Data(s.heights));
  // All six counts must come back exactly, -32768 included.
  EXPECT_EQ(std::vector<int16_t>(heights, heights + 6), written.heights);
  const auto* intensities = static_cast<const uint8_t*>(zArray2_Data(s.intensity));
  EXPECT_EQ(std::vector<uint8_t>(intensities, intensities + 6), written.intensities);
  EXPECT_EQ(s.offset.x, written.offset[0]);
  EXPECT_EQ(s.scale.z, written.scale[2]);

  // The TIFF copy has no Custom Config here, so its offsets and scales can only come from the tags
  // the host wrote.
  ASSERT_EQ(h.Load("S_0.tif"), 1);
  const auto* fromTiff = static_cast<const int16_t*>(zArray2_Data(s.heights));
  EXPECT_EQ(std::vector<int16_t>(fromTiff, fromTiff + 6), written.heights);
  EXPECT_EQ(s.offset.y, written.offset[1]);
  EXPECT_EQ(s.offset.z, written.offset[2]);
  EXPECT_EQ(s.scale.x, written.scale[0]);
  EXPECT_EQ(s.scale.z, written.scale[2]);
}

} // namespace

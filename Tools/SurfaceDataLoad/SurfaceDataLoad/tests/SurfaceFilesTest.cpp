// Loading files through the tool: the reader chosen by the extension, TIFF placement from the tags
// or the Custom Config, the statuses and messages of failures, and the outputs each kind goes to.
#include <gmock/gmock.h>
#include <tiffio.h>

#include "LoadFixtures.h"
#include "OutputWriter.h"
#include "surfacefiles/SurfaceFiles.h"

namespace {

using namespace LoadTesting;
using ::testing::Contains;
using ::testing::HasSubstr;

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

struct Loader : LoadHarness {
  // Loads `name` of the harness folder through the tool, with the local options given first.
  int Load(const std::string& name) {
    Tool().LoadSurfaceFile((dir / name).string());
    return Tool().LoadStatus();
  }
};

TEST(SurfaceDataLoad_Files, ThirtyTwoBitPlacementFromTagsOrCustomConfig) {
  Loader h;
  SurfaceFiles::WriteTiff(h.dir / "f.tif", Spec(32, 3, {1.5, 2, 2.5, 3, 3.5, 4}, true));
  SurfaceFiles::WriteTiff(h.dir / "i.tif", Spec(32, 2, {1, 2, 3, 4, 5, 6}, true));
  SurfaceFiles::WriteTiff(h.dir / "bare.tif", Spec(32, 2, {1, 2, 3, 4, 5, 6}, false));

  // Float: x and y from the tags, z in millimetres as stored.
  ASSERT_EQ(h.Load("f.tif"), 1);
  const auto& s = h.Tool().LoadedSurface();
  EXPECT_EQ(s.offset.x, 5.0);
  EXPECT_EQ(s.offset.y, 7.0);
  EXPECT_EQ(s.scale.x, 0.1);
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
  EXPECT_EQ(s.offset.x, 100.0);
  EXPECT_EQ(s.maximum.z, 6 * 0.5 - 1.0);
  // Without tags and Custom Config a 32-bit integer file has no placement.
  h.LocalGroup().customConfig = false;
  EXPECT_EQ(h.Load("bare.tif"), -997);
  EXPECT_THAT(h.UserErrors(), Contains("32-bit TIFF requires GeoTIFF metadata or Custom Config (scale and offset)."));
  EXPECT_EQ(s.heights, nullptr);
  EXPECT_EQ(s.scale.x, 1.0);
}

TEST(SurfaceDataLoad_Files, SixteenBitKeepsOrPlacesItsBounds) {
  Loader h;
  SurfaceFiles::WriteTiff(h.dir / "plain.tif", Spec(16, 2, {-4, 2, 3, 4, 5, 9}, false));
  SurfaceFiles::WriteTiff(h.dir / "geo.tif", Spec(16, 2, {-4, 2, 3, 4, 5, 9}, true));
  ASSERT_EQ(h.Load("plain.tif"), 1);
  const auto& s = h.Tool().LoadedSurface();
  EXPECT_EQ(s.offset.z, 0.0);
  EXPECT_EQ(s.minimum.z, -4.0);
  EXPECT_EQ(s.maximum.x, 2.0);
  ASSERT_EQ(h.Load("geo.tif"), 1);
  EXPECT_DOUBLE_EQ(s.maximum.x, 5.2);
  EXPECT_DOUBLE_EQ(s.maximum.y, 7.1);
  EXPECT_EQ(s.minimum.z, -4 * 2 + 3.0);
  EXPECT_EQ(s.maximum.z, 9 * 2 + 3.0);
  EXPECT_EQ(h.InfoLines("TIFF type=Int16  [using tag]  tag offset=(5, 7, 3)  scale=(0.1, 0.1, 2)"), 1u);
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
  const std::vector<SurfaceFiles::PcdPoint> points{{0, 0, 1, 5}, {1, 0, 2, 6}};
  SurfaceFiles::WriteBytes(h.dir / "c.PCD", SurfaceFiles::PcdBytes(points, 2, 1, "binary_compressed", true));
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/FormatLocal", "pcd"), 1);
  EXPECT_TRUE(h.LocalGroup().FileList().empty()); // "PCD" is not listed under "pcd"...
  h.Tool().LoadSurfaceFile((h.dir / "c.PCD").string()); // ...but decodes like it
  EXPECT_EQ(h.Tool().LoadStatus(), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/AutoLoad", false), 1);
  EXPECT_NE(h.runner->FindOutput("RawSurface"), nullptr);
  EXPECT_EQ(h.runner->FindOutput("Surface"), nullptr);
  ASSERT_EQ(h.Run(), 1);
  zObject msg = h.LastMessage("RawSurface");
  ASSERT_TRUE(TvPointCloudMsg_Is(msg));
  EXPECT_EQ(TvPointCloudMsg_Width(msg), 2u);
  EXPECT_EQ(TvPointCloudMsg_Length(msg), 1u);
  EXPECT_EQ(TvPointCloudMsg_Points(msg)[1].z, 2.0f);
  ASSERT_TRUE(TvPointCloudMsg_HasIntensity(msg));
  EXPECT_EQ(TvPointCloudMsg_Intensity(msg)[1], 6);
}

TEST(SurfaceDataLoad_Files, TiffAsPointCloudSwapsTheOutputs) {
  LoadHarness h;
  auto spec = Spec(32, 3, std::vector<double>(18, 1.0), false);
  spec.samplesPerPixel = 3;
  SurfaceFiles::WriteTiff(h.dir / "p.tif", spec);
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/FormatLocal", "tif"), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/LoadTifAsPointCloud", true), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1);
  EXPECT_EQ(h.Tool().LoadStatus(), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/AutoLoad", false), 1);
  EXPECT_NE(h.runner->FindOutput("RawSurface"), nullptr);
  EXPECT_EQ(h.runner->FindOutput("RawSurface")->DataFormat(), TlPipe::PipeDataType::PointCloud);
  EXPECT_EQ(h.runner->FindOutput("Surface"), nullptr);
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
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityFile", "small.bmp"), 1);
  EXPECT_EQ(h.Load("h.tif"), 1); // a refused image keeps the heights and the status
  EXPECT_THAT(h.UserErrors(), Contains("Intensity BMP size does not match surface size."));
  EXPECT_EQ(h.Tool().LoadedSurface().hasIntensity, 0);
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityFile", "i.bmp"), 1);
  EXPECT_EQ(h.Load("h.tif"), 1);
  EXPECT_EQ(h.Tool().LoadedSurface().hasIntensity, 1);
}

TEST(SurfaceDataLoad_Files, UnknownExtensionFailsAfterTheStatus) {
  LoadHarness h;
  fs::create_directories(h.dir / "drives" / "C" / "TlTools" / "SurfaceData");
  ASSERT_EQ(h.Set("LocalMode", true), 1) << h.lastError;
  ASSERT_EQ(h.Run(), -996); // nothing loaded yet: no extension
  EXPECT_EQ(h.LastStatus(), 1.0);
  EXPECT_EQ(h.Count("Surface"), 0u);
}

TEST(SurfaceDataLoad_Files, AnEmptySurfaceIsSentWithoutABox) {
  LoadHarness h;
  TlPryx::SurfaceImage allNull = SmallSurface(false);
  allNull.heights.assign(6, -32768);
  WriteSrf(h.dir / "n.srf", allNull);
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1);
  ASSERT_EQ(h.Run(), 1);
  EXPECT_FALSE(TvDataMsg_HasBoundingBox(h.LastMessage("Surface")));
}

TEST(SurfaceDataLoad_Files, SwitchingTheSourceDropsTheSurface) {
  LoadHarness h;
  WriteSrf(h.dir / "a.srf", SmallSurface(false));
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1);
  ASSERT_NE(h.Tool().LoadedSurface().heights, nullptr);
  EXPECT_TRUE(h.Tool().LoadParams().loadFileLocal.Used());
  EXPECT_FALSE(h.Tool().LoadParams().loadFileWorkspace.Used());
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
  written.heights = {-32767, 32767, -32768, 0, 1234, -5};
  TlPryx::WriteSurfaceFiles(h.dir.Path(), "S_0", written);
  ASSERT_EQ(h.Load("S_0.srf"), 1);
  const auto& s = h.Tool().LoadedSurface();
  const auto* heights = static_cast<const int16_t*>(zArray2_Data(s.heights));
  EXPECT_EQ(std::vector<int16_t>(heights, heights + 6), written.heights);
  const auto* intensities = static_cast<const uint8_t*>(zArray2_Data(s.intensity));
  EXPECT_EQ(std::vector<uint8_t>(intensities, intensities + 6), written.intensities);
  EXPECT_EQ(s.offset.x, written.offset[0]);
  EXPECT_EQ(s.scale.z, written.scale[2]);

  ASSERT_EQ(h.Load("S_0.tif"), 1);
  const auto* fromTiff = static_cast<const int16_t*>(zArray2_Data(s.heights));
  EXPECT_EQ(std::vector<int16_t>(fromTiff, fromTiff + 6), written.heights);
  EXPECT_EQ(s.offset.y, written.offset[1]);
  EXPECT_EQ(s.offset.z, written.offset[2]);
  EXPECT_EQ(s.scale.x, written.scale[0]);
  EXPECT_EQ(s.scale.z, written.scale[2]);
}

} // namespace

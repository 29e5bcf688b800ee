// The local group through the tool: the file lists and their state machine, the operations, the TIFF
// options and the errors of a parameter change.
#include <gmock/gmock.h>

#include "LoadFixtures.h"
#include "surfacefiles/SurfaceFiles.h"

namespace {

using namespace LoadTesting;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

TEST(SurfaceDataLoad_Local, LoadByNameSendsStatusSurfaceAndBox) {
  LoadHarness h;
  WriteSrf(h.dir / "a.srf", SmallSurface(true));
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/FileLocal", "a.srf"), 1) << h.lastError;
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1) << h.lastError;
  EXPECT_EQ(h.LocalGroup().fileStringLocal.Get(), "a.srf");
  EXPECT_EQ(h.LocalGroup().operationLocal.Get(), Nd::Tools::FileOperation::Normal);
  ASSERT_EQ(h.Run(), 1) << h.lastError;
  EXPECT_EQ(h.LastStatus(), 1.0);
  const TlPryx::SurfaceImage s = h.LastSurface();
  const TlPryx::SurfaceImage expected = SmallSurface(true);
  EXPECT_EQ(s.heights, expected.heights);
  EXPECT_EQ(s.intensities, expected.intensities);
  EXPECT_EQ(s.offset, expected.offset);
  EXPECT_EQ(s.scale, expected.scale);
  zRect3d64f box{};
  ASSERT_EQ(TvDataMsg_BoundingBox(h.LastMessage("Surface"), &box), zOK);
  EXPECT_DOUBLE_EQ(box.x, 1.35);   // x 1.25 .. 1.45
  EXPECT_DOUBLE_EQ(box.height, 0.42); // z 0.75 - 0.02 .. 0.75 + 0.4
  // Without a new load every input set sends the same again.
  ASSERT_EQ(h.Run(), 1);
  EXPECT_EQ(h.Count("Surface"), 2u);
}

TEST(SurfaceDataLoad_Local, FormatsListTheirExtensions) {
  LoadHarness h;
  for (const char* name : {"a.tif", "b.TIF", "c.tiff", "d.TIFF", "e.srf", "f.SRF", "g", "h.pcd", "i.Srf"})
    TlPryxTest::WriteText(h.dir / name, "x");
  h.Local(h.dir.Path());
  EXPECT_THAT(h.LocalGroup().FileList(), ElementsAre("e.srf"));
  EXPECT_EQ(h.LocalGroup().fileLocal.Get(), "e.srf");
  ASSERT_EQ(h.Set("LoadFileLocal/FormatLocal", "tif"), 1) << h.lastError;
  EXPECT_THAT(h.LocalGroup().FileList(), ElementsAre("a.tif", "b.TIF", "c.tiff", "d.TIFF"));
  EXPECT_EQ(h.LocalGroup().fileLocal.Get(), "a.tif");
  ASSERT_EQ(h.Set("LoadFileLocal/FormatLocal", "pcd"), 1);
  EXPECT_THAT(h.LocalGroup().FileList(), ElementsAre("h.pcd"));
}

TEST(SurfaceDataLoad_Local, MissingFolderFailsTheChangeUntilItExists) {
  LoadHarness h;
  ASSERT_EQ(h.Set("LocalMode", true), -997); // the default folder is not there
  const fs::path missing = h.dir / "none";
  EXPECT_EQ(h.Set("LoadFileLocal/FolderPathLocal", missing.string()), -997);
  EXPECT_THAT(h.UserErrors(), testing::Contains(NumberedName("The local path (", -1, (missing.string() + ") does not exist.").c_str())));
  // A file where the folder should be is named as such.
  TlPryxTest::WriteText(missing, "not a folder");
  EXPECT_EQ(h.Set("LoadFileLocal/FolderPathLocal", missing.string()), -997);
  EXPECT_EQ(h.UserErrors().back(),
            NumberedName("The local path (", -1, (missing.string() + ") does not exist. It is a file, not a folder.").c_str()));
  fs::remove(missing);
  fs::create_directory(missing);
  WriteSrf(missing / "a.srf", SmallSurface(false));
  EXPECT_EQ(h.Set("LoadFileLocal/AutoLoad", false), 1); // the next change lists it
  EXPECT_THAT(h.LocalGroup().FileList(), ElementsAre("a.srf"));
}

TEST(SurfaceDataLoad_Local, ContinuousLoadsStepAndWrap) {
  LoadHarness h;
  for (int i = 0; i < 3; ++i) WriteSrf(h.dir / NumberedName("s", i, ".srf"), SmallSurface(false, static_cast<int16_t>(100 + i)));
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/FileLocal", "s2.srf"), 1);
  // Switching to Continuously (auto load off) selects the first file.
  ASSERT_EQ(h.Set("LoadFileLocal/LoadModeLocal", "Continuously"), 1);
  EXPECT_EQ(h.LocalGroup().fileLocal.Get(), "s0.srf");
  std::vector<int16_t> firsts;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1);
    ASSERT_EQ(h.Run(), 1);
    firsts.push_back(h.LastSurface().heights.front());
  }
  EXPECT_THAT(firsts, ElementsAre(100, 101, 102, 100));
}

// Every message holds the loaded surface itself (one surface in memory however often it goes out), and
// one the host still holds keeps its points through the loads after it.
TEST(SurfaceDataLoad_Local, SentSurfacesShareTheLoadAndOutliveTheNextLoad) {
  LoadHarness h;
  for (int i = 0; i < 2; ++i) WriteSrf(h.dir / NumberedName("s", i, ".srf"), SmallSurface(true, static_cast<int16_t>(40 + i)));
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/LoadModeLocal", "Continuously"), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1);
  ASSERT_EQ(h.Run(), 1) << h.lastError;
  const Tl::Object first = Tl::Object::Share(h.LastMessage("Surface"));
  ASSERT_EQ(h.Run(), 1);
  EXPECT_EQ(TvSurfaceMsg_PointsArray(h.LastMessage("Surface"), 0), TvSurfaceMsg_PointsArray(first.Get(), 0));
  EXPECT_EQ(TvSurfaceMsg_IntensityArray(h.LastMessage("Surface"), 0), TvSurfaceMsg_IntensityArray(first.Get(), 0));

  for (int i = 0; i < 2; ++i) { // s1, then s0 again
    ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1);
    ASSERT_EQ(h.Run(), 1);
  }
  EXPECT_EQ(h.LastSurface().heights.front(), 40);
  EXPECT_NE(TvSurfaceMsg_PointsArray(h.LastMessage("Surface"), 0), TvSurfaceMsg_PointsArray(first.Get(), 0));
  const TlPryx::SurfaceImage kept = TlPryx::SurfaceFromMessage(first.Get());
  EXPECT_EQ(kept.heights, SmallSurface(true, 40).heights);
  EXPECT_EQ(kept.intensities, SmallSurface(true, 40).intensities);
}

TEST(SurfaceDataLoad_Local, AutoLoadStepsEveryInputSet) {
  LoadHarness h;
  for (int i = 0; i < 2; ++i) WriteSrf(h.dir / NumberedName("s", i, ".srf"), SmallSurface(false, static_cast<int16_t>(7 + i)));
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/AutoLoad", true), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/LoadModeLocal", "Continuously"), 1);
  EXPECT_FALSE(h.LocalGroup().fileLocal.IsShown());
  EXPECT_FALSE(h.LocalGroup().operationLocal.IsShown());
  std::vector<int16_t> firsts;
  std::vector<std::string> shown;
  for (int i = 0; i < 3; ++i) {
    ASSERT_EQ(h.Run(), 1) << h.lastError;
    firsts.push_back(h.LastSurface().heights.front());
    shown.push_back(h.LocalGroup().fileStringLocal.Get());
  }
  EXPECT_THAT(firsts, ElementsAre(7, 8, 7));
  EXPECT_THAT(shown, ElementsAre("s0.srf", "s1.srf", "s0.srf"));
  // By name, auto load reloads the chosen file each time.
  ASSERT_EQ(h.Set("LoadFileLocal/LoadModeLocal", "By Name"), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/FileLocal", "s1.srf"), 1);
  ASSERT_EQ(h.Run(), 1);
  EXPECT_EQ(h.LastSurface().heights.front(), 8);
}

TEST(SurfaceDataLoad_Local, DeleteRemovesOnlyListedNames) {
  LoadHarness h;
  WriteSrf(h.dir / "a.srf", SmallSurface(false));
  WriteSrf(h.dir / "b.srf", SmallSurface(false));
  fs::create_directory(h.dir / "in");
  WriteSrf(h.dir / "outside.srf", SmallSurface(false));
  h.Local(h.dir / "in");
  ASSERT_EQ(h.Set("LoadFileLocal/FolderPathLocal", h.dir.Path().string()), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/FileLocal", "a.srf"), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1);
  ASSERT_NE(h.Tool().LoadedSurface().heights, nullptr);

  // Another file: deleted, the surface held stays.
  ASSERT_EQ(h.Set("LoadFileLocal/FileLocal", "b.srf"), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Delete"), 1);
  EXPECT_FALSE(fs::exists(h.dir / "b.srf"));
  EXPECT_EQ(h.Tool().LoadStatus(), 1);
  EXPECT_NE(h.Tool().LoadedSurface().heights, nullptr);

  // A name that is no listed file (a path out of the folder) deletes nothing and reports 0.
  ASSERT_EQ(h.Set("LoadFileLocal/FolderPathLocal", (h.dir / "in").string()), 1);
  h.LocalGroup().fileLocal = std::string("../outside.srf");
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Delete"), 1);
  EXPECT_TRUE(fs::exists(h.dir / "outside.srf"));
  EXPECT_EQ(h.Tool().LoadStatus(), 0);

  // The file shown as loaded: deleted, the surface dropped and the display emptied.
  ASSERT_EQ(h.Set("LoadFileLocal/FolderPathLocal", h.dir.Path().string()), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/FileLocal", "a.srf"), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Delete"), 1);
  EXPECT_FALSE(fs::exists(h.dir / "a.srf"));
  EXPECT_EQ(h.Tool().LoadedSurface().heights, nullptr);
  EXPECT_EQ(h.LocalGroup().fileStringLocal.Get(), "");
}

TEST(SurfaceDataLoad_Local, TagsFillTheCustomValuesAndChangesLoadOnce) {
  LoadHarness h;
  SurfaceFiles::TiffSpec spec;
  spec.width = 3;
  spec.length = 2;
  spec.samples = {1, 2, 3, 4, 5, 6};
  spec.tags = SurfaceFiles::GeoTags(0.5, 0.25, 2, 10, 20, 30);
  SurfaceFiles::WriteTiff(h.dir / "a.tif", spec);
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/CustomConfig", true), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/FormatLocal", "tif"), 1);
  // The refresh chose a.tif; the next change reads its tags, switches Custom Config off and loads.
  ASSERT_EQ(h.Set("LoadFileLocal/AutoLoad", true), 1);
  EXPECT_EQ(h.LocalGroup().xOffset.Get(), 10.0);
  EXPECT_EQ(h.LocalGroup().zScale.Get(), 2.0);
  EXPECT_FALSE(h.LocalGroup().customConfig.Get());
  EXPECT_EQ(h.InfoLines("TIFF type=Int16"), 1u);
  EXPECT_EQ(h.LocalGroup().fileStringLocal.Get(), "a.tif");

  // Custom Config on: one load; each edit of a value: one load more; an unrelated change: none.
  ASSERT_EQ(h.Set("LoadFileLocal/CustomConfig", true), 1);
  EXPECT_EQ(h.InfoLines("TIFF type=Int16"), 2u);
  ASSERT_EQ(h.Set("LoadFileLocal/YOffset", 7.5), 1);
  EXPECT_EQ(h.InfoLines("TIFF type=Int16"), 3u);
  ASSERT_EQ(h.Set("LoadFileLocal/AutoLoad", false), 1);
  EXPECT_EQ(h.InfoLines("TIFF type=Int16"), 3u);
  ASSERT_EQ(h.Run(), 1);
  const TlPryx::SurfaceImage s = h.LastSurface();
  EXPECT_EQ(s.offset, (std::array<double, 3>{10, 7.5, 30}));
  EXPECT_EQ(s.scale, (std::array<double, 3>{0.5, 0.25, 2}));
}

TEST(SurfaceDataLoad_Local, VisibilityFollowsFormatAndSwitches) {
  LoadHarness h;
  h.Local(h.dir.Path());
  auto& g = h.LocalGroup();
  EXPECT_FALSE(g.loadTifAsPointCloud.IsShown());
  EXPECT_FALSE(g.intensityEnabled.IsShown());
  ASSERT_EQ(h.Set("LoadFileLocal/FormatLocal", "tif"), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/AutoLoad", false), 1); // visibility is decided before the format step
  EXPECT_TRUE(g.loadTifAsPointCloud.IsShown());
  EXPECT_TRUE(g.customConfig.IsShown());
  EXPECT_FALSE(g.xOffset.IsShown());
  ASSERT_EQ(h.Set("LoadFileLocal/CustomConfig", true), 1);
  EXPECT_TRUE(g.xOffset.IsShown());
  EXPECT_TRUE(g.zScale.IsShown());
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityEnabled", true), 1);
  EXPECT_TRUE(g.intensityFile.IsShown());
  ASSERT_EQ(h.Set("LoadFileLocal/LoadTifAsPointCloud", true), 1);
  EXPECT_FALSE(g.customConfig.IsShown());
  EXPECT_FALSE(g.intensityFile.IsShown());
}

TEST(SurfaceDataLoad_Local, IntensityFolderOffersBmpAndPng) {
  LoadHarness h;
  fs::create_directory(h.dir / "img");
  SurfaceFiles::WriteBmp(h.dir / "img" / "b.bmp", 3, 2, {1, 2, 3, 4, 5, 6});
  SurfaceFiles::WritePng(h.dir / "img" / "a.PNG", 3, 2, {9, 8, 7, 6, 5, 4});
  TlPryxTest::WriteText(h.dir / "img" / "c.jpg", "x");
  h.Local(h.dir.Path());
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityFolderPath", (h.dir / "img").string()), 1);
  ASSERT_EQ(h.Set("LoadFileLocal/IntensityEnabled", true), 1);
  EXPECT_THAT(h.LocalGroup().IntensityFileList(), ElementsAre("a.PNG", "b.bmp"));
  EXPECT_EQ(h.LocalGroup().intensityFile.Get(), "a.PNG");
}

} // namespace

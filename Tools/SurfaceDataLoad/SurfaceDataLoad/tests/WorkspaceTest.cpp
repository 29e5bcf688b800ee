// Loading from the workspace store: the file chosen by name or in turn, formats, missing items and
// names that would leave the store.
#include <algorithm>
#include <gmock/gmock.h>
#include <NdZykHelper/WorkspaceStore.h>
#include <zApi/zLog.h>
#include <zApi/zSystemPath.h>

#include "LoadFixtures.h"
#include "surfacefiles/SurfaceFiles.h"

namespace {

using namespace LoadTesting;
using ::testing::ElementsAre;

struct PlainLog {
  PlainLog() { zLog_AddHandler(&PlainLog::On, this); }
  ~PlainLog() { zLog_RemoveHandler(&PlainLog::On, this); }
  static void On(void* self, const char* text) { static_cast<PlainLog*>(self)->lines.emplace_back(text); }
  std::vector<std::string> lines;
};

// The store holds three srf surfaces (first heights 100, 101, 102) and one pcd.
struct Workspace : LoadHarness {
  Workspace() {
    const fs::path root = dir / "workspace" / "SurfaceData";
    fs::create_directories(root / "srf");
    fs::create_directories(root / "pcd");
    for (int i = 0; i < 3; ++i)
      WriteSrf(root / "srf" / NumberedName("w", i, ".srf"), SmallSurface(false, static_cast<int16_t>(100 + i)));
    const std::vector<SurfaceFiles::PcdPoint> points{{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}};
    SurfaceFiles::WriteBytes(root / "pcd" / "c.pcd", SurfaceFiles::PcdBytes(points, 3, 1, "ascii", false));
    // The host brings the group into its workspace domain once the store holds the files.
    Group().InitPersistDomain(TlCommon::PersistDomain::Workspace);
    // ...and applies the saved values, which brings the tool's parameter update.
    EXPECT_EQ(Set("LoadFileWorkspace/LoadMode", "By Name"), 1);
  }
  Nd::Tools::SurfaceDataLoad::PersistenceSurfaceLoadTool& Group() { return Tool().LoadParams().loadFileWorkspace; }
  int16_t FirstHeight() const { return LastSurface().heights.front(); }
};

TEST(SurfaceDataLoad_Workspace, ByNameLoadsTheChosenFileOnce) {
  Workspace w;
  ASSERT_EQ(w.Run(), 1);
  EXPECT_THAT(w.Group().FileList(), ElementsAre("w0.srf", "w1.srf", "w2.srf"));
  EXPECT_EQ(w.LastStatus(), 1.0);
  EXPECT_EQ(w.FirstHeight(), 100);
  ASSERT_EQ(w.Set("LoadFileWorkspace/File", "w2.srf"), 1);
  ASSERT_EQ(w.Run(), 1);
  EXPECT_EQ(w.FirstHeight(), 102);
  EXPECT_EQ(w.Group().fileName.Get(), "w2.srf");
}

TEST(SurfaceDataLoad_Workspace, ContinuousLoadsWrapAndRestartOnAFormatChange) {
  Workspace w;
  ASSERT_EQ(w.Set("LoadFileWorkspace/LoadMode", "Continuously"), 1);
  std::vector<int16_t> firsts;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(w.Set("LoadFileWorkspace/Operation", "Load"), 1);
    ASSERT_EQ(w.Run(), 1);
    firsts.push_back(w.FirstHeight());
  }
  EXPECT_THAT(firsts, ElementsAre(100, 101, 102, 100));
  ASSERT_EQ(w.Set("LoadFileWorkspace/Format", "pcd"), 1);
  EXPECT_EQ(w.Tool().SurfaceExtension(), "pcd");
  ASSERT_EQ(w.Run(), 1);
  zObject cloud = w.LastMessage("RawSurface");
  ASSERT_TRUE(TvPointCloudMsg_Is(cloud));
  EXPECT_EQ(TvPointCloudMsg_Width(cloud), 3u);
  EXPECT_EQ(w.Group().counter, 0);
}

TEST(SurfaceDataLoad_Workspace, AMissingItemIsLoggedAndDropsTheSurface) {
  Workspace w;
  ASSERT_EQ(w.Run(), 1);
  fs::remove(w.dir / "workspace" / "SurfaceData" / "srf" / "w1.srf");
  ASSERT_EQ(w.Set("LoadFileWorkspace/File", "w1.srf"), 1);
  PlainLog log;
  ASSERT_EQ(w.Run(), 1);
  EXPECT_EQ(w.LastStatus(), -999.0);
  EXPECT_THAT(log.lines, ElementsAre("Checking existence of SurfaceData/srf/w1.srf", "File not found: SurfaceData/srf/w1.srf"));
  EXPECT_EQ(w.Tool().LoadedSurface().heights, nullptr);
}

TEST(SurfaceDataLoad_Workspace, DeleteRemovesTheChosenItemOnly) {
  Workspace w;
  ASSERT_EQ(w.Set("LoadFileWorkspace/File", "w1.srf"), 1);
  ASSERT_EQ(w.Set("LoadFileWorkspace/Operation", "Delete"), 1);
  ASSERT_EQ(w.Run(), 1);
  EXPECT_THAT(w.Group().FileList(), ElementsAre("w0.srf", "w2.srf"));
}

TEST(SurfaceDataLoad_Workspace, NamesAreConfinedToTheStore) {
  TlPryxTest::TempDir dir;
  fs::create_directories(dir / "store" / "a");
  TlPryxTest::WriteText(dir / "store" / "a" / "x.srf", "x");
  TlPryxTest::WriteText(dir / "secret", "x");
  // The C++ library makes no symbolic links on Windows (nor does Wine): the link cases need a real one.
  std::error_code noLink;
  fs::create_symlink(dir / "secret", dir / "store" / "a" / "link.srf", noLink);
  const bool links = !noLink && fs::is_symlink(dir / "store" / "a" / "link.srf", noLink);
  Nd::ZykHelper::FolderStore store(dir / "store");
  EXPECT_TRUE(store.Exists("a/x.srf"));
  for (const char* name : {"../secret", "a/../../secret", "/etc/passwd", "a\\x.srf", "a//x.srf", "./a/x.srf", "",
                           "a/link.srf", "C:/x"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(store.Exists(name));
    std::vector<uint8_t> bytes;
    EXPECT_EQ(store.Read(name, bytes), zERROR_NOT_FOUND);
  }
  EXPECT_EQ(store.Remove("../secret"), zERROR_NOT_FOUND);
  EXPECT_TRUE(fs::exists(dir / "secret"));
  if (!links) GTEST_SKIP() << "this system makes no symbolic links here: links into and out of the store are untested";
  // Only what loads is offered: a link within the store is, one leading out is not.
  fs::create_symlink(dir / "store" / "a" / "x.srf", dir / "store" / "a" / "inner.srf");
  EXPECT_THAT(store.List("a"), ElementsAre("inner.srf", "x.srf"));
}

// The workspace and its items named in Latin, Greek and CJK letters at once (no ANSI code page of
// Windows holds them): the folder comes from the environment as text of any script, and items are
// found, listed and read through the system's paths.
TEST(SurfaceDataLoad_Workspace, AWorkspaceNamedInAnyScript) {
  LoadHarness h;
  const fs::path root = h.dir.Path() / zApi::SystemPath("Arbeitsbereich ü Δ 測");
  fs::create_directories(root / "SurfaceData" / "srf");
  WriteSrf(root / "SurfaceData" / "srf" / zApi::SystemPath("fläche 測.srf"), SmallSurface(false, 321));
  TlPryxTest::ScopedEnv workspace{"TLPRYX_WORKSPACE", zApi::PathText(root)};
  Nd::ZykHelper::FolderStore store = Nd::ZykHelper::WorkspaceStore();
  EXPECT_THAT(store.List("SurfaceData/srf"), ElementsAre("fläche 測.srf"));
  std::vector<uint8_t> bytes;
  ASSERT_EQ(store.Read("SurfaceData/srf/fläche 測.srf", bytes), zOK);
  EXPECT_EQ(bytes.size(), fs::file_size(root / "SurfaceData" / "srf" / zApi::SystemPath("fläche 測.srf")));

  auto& group = h.Tool().LoadParams().loadFileWorkspace;
  group.InitPersistDomain(TlCommon::PersistDomain::Workspace);
  ASSERT_EQ(h.Set("LoadFileWorkspace/LoadMode", "By Name"), 1) << h.lastError;
  EXPECT_THAT(group.FileList(), ElementsAre("fläche 測.srf"));
  ASSERT_EQ(h.Run(), 1) << h.lastError;
  EXPECT_EQ(h.LastStatus(), 1.0);
  EXPECT_EQ(h.LastSurface().heights.front(), 321);
}

TEST(SurfaceDataLoad_Workspace, AMissingWorkspaceIsSaidOnce) {
  LoadHarness h; // its workspace folder is not there
  ASSERT_EQ(h.Set("LoadFileWorkspace/LoadMode", "By Name"), 1);
  ASSERT_EQ(h.Run(), 1);
  ASSERT_EQ(h.Run(), 1);
  const std::string folder = zApi::PathText(h.dir / "workspace" / "SurfaceData" / "srf");
  const std::string said = NumberedName("The workspace folder (", -1, (folder + ") does not exist: there is no surface file to load.").c_str());
  const std::vector<std::string> errors = h.UserErrors();
  EXPECT_EQ(std::count(errors.begin(), errors.end(), said), 1);
  // Once it is there, its files load.
  fs::create_directories(zApi::SystemPath(folder));
  WriteSrf(zApi::SystemPath(folder) / "a.srf", SmallSurface(false));
  ASSERT_EQ(h.Set("LoadFileWorkspace/Operation", "Refresh"), 1);
  ASSERT_EQ(h.Run(), 1);
  EXPECT_EQ(h.LastStatus(), 1.0);
}

} // namespace

// Both folders the tool reads, 300 characters long (past the 260 where Windows functions without
// long-path support stop): listed, loaded and read.
TEST(SurfaceDataLoad_LongPaths, FoldersOfThreeHundredCharacters) {
  const struct {
    const char* name;
    bool workspace;
  } cases[] = {{"local folder", false}, {"workspace", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LoadHarness h;
    const std::string base = zApi::PathText(fs::absolute(h.dir.Path()));
    const std::string subfolder = c.workspace ? "/SurfaceData/srf" : "";
    const std::string root = TlPryxTest::LongPathBelow(base, 300 - subfolder.size()), folder = root + subfolder;
    fs::create_directories(zApi::SystemPath(folder));
    WriteSrf(zApi::SystemPath(folder + "/a.srf"), SmallSurface(false, 321));
    WriteSrf(zApi::SystemPath(folder + "/b.srf"), SmallSurface(false, 322));
    if (c.workspace) {
      TlPryxTest::ScopedEnv workspace{"TLPRYX_WORKSPACE", root};
      auto& group = h.Tool().LoadParams().loadFileWorkspace;
      group.InitPersistDomain(TlCommon::PersistDomain::Workspace);
      ASSERT_EQ(h.Set("LoadFileWorkspace/LoadMode", "By Name"), 1) << h.lastError;
      EXPECT_THAT(group.FileList(), ElementsAre("a.srf", "b.srf"));
      ASSERT_EQ(h.Run(), 1) << h.lastError;
    } else {
      h.Local(zApi::SystemPath(folder));
      EXPECT_THAT(h.LocalGroup().FileList(), ElementsAre("a.srf", "b.srf"));
      ASSERT_EQ(h.Set("LoadFileLocal/OperationLocal", "Load"), 1) << h.lastError;
      ASSERT_EQ(h.Run(), 1) << h.lastError;
    }
    EXPECT_EQ(h.LastStatus(), 1.0) << ::testing::PrintToString(h.UserErrors());
    EXPECT_THAT(h.LastSurface().heights, ::testing::Contains(321));
  }
}

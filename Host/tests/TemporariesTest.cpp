// The hidden folders a run makes are named, on every system, for the process that made them, and held
// by it: a later run removes only those no run holds any more, whatever process id their names carry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <iostream>
#include <set>
#include <sstream>
#include <vector>
#include <zApi/zLock.h>
#include <zApi/zWholeFile.h>
#include <zApiTest/FileAge.h>

#include <host/HostTestSupport.h>
#include "Temporaries.h"

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;

TEST(TlPryx_Temporaries, MadeFoldersNameThisProcessAndOutliveAClean) {
  TempDir dir;
  std::vector<TemporaryFolder> made;
  std::set<fs::path> paths;
  for (const char* kind : {"partial", "old", "parent"}) {
    SCOPED_TRACE(kind);
    for (int i = 0; i < 2; ++i) {
      TemporaryFolder folder = MakeTemporaryFolder(dir.Path(), "out", kind);
      EXPECT_TRUE(fs::is_directory(folder.path));
      EXPECT_TRUE(folder.hold.Held());
      EXPECT_EQ(folder.path.parent_path(), dir.Path());
      EXPECT_EQ(TemporaryOwner(folder.path.filename().string()), zApi::ProcessId()) << folder.path.filename();
      EXPECT_TRUE(paths.insert(folder.path).second) << "made twice: " << folder.path;
      made.push_back(std::move(folder));
    }
  }
  // Held by their run: a clean of the folder keeps every one.
  RemoveDeadTemporaries(dir.Path(), std::cerr);
  for (const fs::path& folder : paths) EXPECT_TRUE(fs::is_directory(folder)) << folder;
  // Let go (as before a folder is published): its process runs, so it stays.
  made.front().hold.Release();
  RemoveDeadTemporaries(dir.Path(), std::cerr);
  EXPECT_TRUE(fs::is_directory(made.front().path));
  for (size_t i = 1; i < made.size(); ++i) EXPECT_TRUE(fs::is_directory(made[i].path)) << made[i].path;
}

// What a killed run left is removed by the next clean of its folder, as this user's own, and said with
// what the judgement rests on. (The lock file nobody holds is what a killed run leaves where folders
// bear one; Windows holds a folder by a handle, which goes with the process.)
TEST(TlPryx_Temporaries, AKilledRunsFolderIsRemovedAndSaid) {
  TempDir dir;
  const fs::path left = dir / ".out.partial-999999999-aB3xYz";
  fs::create_directories(left / "gen" / "deeper");
  WriteText(left / "gen" / "deeper" / "Surface_0.tif", "x");
  WriteText(left / "gen" / "Surface_1.tif", "x");
  WriteText(left / zApi::HeldLock::kFolderMark, "");
  // Windows holds a folder by a handle, and bears no mark: nobody holding it tells only once it is not
  // a moment old.
  zApiTest::SetAge(left, std::chrono::hours(1));
  std::ostringstream report;
  RemoveDeadTemporaries(dir.Path(), report);
  EXPECT_TRUE(ListNames(dir.Path()).empty()) << report.str();
  EXPECT_THAT(report.str(), ::testing::HasSubstr("', left by run 999999999, which ended without finishing"));
}

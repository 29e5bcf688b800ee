// The hidden folders a run makes are named, on every system, so that a later run reads back the
// process that made them and removes only those whose process is gone.
#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <zApi/zWholeFile.h>

#include <host/HostTestSupport.h>
#include "Temporaries.h"

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;

TEST(TlPryx_Temporaries, MadeFoldersNameThisProcessAndOutliveAClean) {
  TempDir dir;
  std::set<fs::path> made;
  for (const char* kind : {"partial", "old", "parent"}) {
    SCOPED_TRACE(kind);
    for (int i = 0; i < 2; ++i) {
      const fs::path folder = MakeTemporaryFolder(dir.Path(), "out", kind);
      EXPECT_TRUE(fs::is_directory(folder));
      EXPECT_EQ(folder.parent_path(), dir.Path());
      EXPECT_EQ(TemporaryOwner(folder.filename().string()), zApi::ProcessId()) << folder.filename();
      EXPECT_TRUE(made.insert(folder).second) << "made twice: " << folder;
    }
  }
  // Their process runs: a clean of the folder keeps every one.
  RemoveDeadTemporaries(dir.Path(), std::cerr);
  for (const fs::path& folder : made) EXPECT_TRUE(fs::is_directory(folder)) << folder;
}

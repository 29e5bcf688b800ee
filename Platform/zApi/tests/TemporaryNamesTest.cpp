// The temporaries of WholeFile writers and scratch folders carry the process that made them, read back
// the same way on every system; a running process keeps its own.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <filesystem>
#include <process/ProgramRun.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

namespace fs = std::filesystem;

// While the writer is open, its temporary's name reads back as this process's id.
// RemoveStaleTemporaries removes none, since the owner runs; a writer dropped without completing
// leaves the folder empty.
TEST(zApi_TemporaryNames, PendingFileNamesThisProcessAndStays) {
  const fs::path folder = ZykTest::MakeTempFolder("zapi-temporary-names");
  EXPECT_TRUE(zApi::ProcessRuns(zApi::ProcessId()));
  {
    zApi::WholeFile file;
    ASSERT_EQ(file.Open(zApi::PathText(folder / "target.bin")), zOK);
    const fs::path temp = zApi::SystemPath(file.TemporaryPath());
    EXPECT_EQ(zApi::TemporaryFileOwner(zApi::PathText(temp.filename())), zApi::ProcessId()) << temp.filename();
    EXPECT_EQ(zApi::RemoveStaleTemporaries(zApi::PathText(folder)), 0);
    EXPECT_TRUE(fs::exists(temp));
    EXPECT_FALSE(file.ReplacesExisting());
  }
  EXPECT_TRUE(fs::is_empty(folder)) << "a dropped writer leaves nothing";
  fs::remove_all(folder);
}

// Two scratch folders with one prefix get different names: the prefix and six letters or digits,
// 10 characters for "pre-". Both are gone once they leave scope.
TEST(zApi_TemporaryNames, ScratchFolderEndsInSixCharacters) {
  const fs::path folder = ZykTest::MakeTempFolder("zapi-scratch-names");
  {
    zApi::ScratchFolder first(zApi::PathText(folder), "pre-"), second(zApi::PathText(folder), "pre-");
    ASSERT_TRUE(first.Created());
    ASSERT_TRUE(second.Created());
    EXPECT_NE(first.Path(), second.Path());
    for (const zApi::ScratchFolder* scratch : {&first, &second}) {
      const std::string name = zApi::PathText(zApi::SystemPath(scratch->Path()).filename());
      ASSERT_EQ(name.size(), 10u) << name;
      EXPECT_EQ(name.substr(0, 4), "pre-");
      for (char c : name.substr(4)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    }
  }
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

// The temporaries of WholeFile writers and scratch folders carry the process that made them, read back
// the same way on every system; a running process keeps its own.
#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <filesystem>
#include <zApi/zWholeFile.h>

namespace fs = std::filesystem;

namespace {

fs::path FreshFolder(const char* name) {
  const fs::path folder = fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(zApi::ProcessId()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

} // namespace

TEST(zApi_TemporaryNames, PendingFileNamesThisProcessAndStays) {
  const fs::path folder = FreshFolder("zapi-temporary-names");
  EXPECT_TRUE(zApi::ProcessRuns(zApi::ProcessId()));
  {
    zApi::WholeFile file;
    ASSERT_EQ(file.Open((folder / "target.bin").string()), zOK);
    const fs::path temp = file.TemporaryPath();
    EXPECT_EQ(zApi::TemporaryFileOwner(temp.filename().string()), zApi::ProcessId()) << temp.filename();
    EXPECT_EQ(zApi::RemoveStaleTemporaries(folder.string()), 0);
    EXPECT_TRUE(fs::exists(temp));
    EXPECT_FALSE(file.ReplacesExisting());
  }
  EXPECT_TRUE(fs::is_empty(folder)) << "a dropped writer leaves nothing";
  fs::remove_all(folder);
}

TEST(zApi_TemporaryNames, ScratchFolderEndsInSixCharacters) {
  const fs::path folder = FreshFolder("zapi-scratch-names");
  {
    zApi::ScratchFolder first(folder.string(), "pre-"), second(folder.string(), "pre-");
    ASSERT_TRUE(first.Created());
    ASSERT_TRUE(second.Created());
    EXPECT_NE(first.Path(), second.Path());
    for (const zApi::ScratchFolder* scratch : {&first, &second}) {
      const std::string name = fs::path(scratch->Path()).filename().string();
      ASSERT_EQ(name.size(), 10u) << name;
      EXPECT_EQ(name.substr(0, 4), "pre-");
      for (char c : name.substr(4)) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c))) << name;
    }
  }
  EXPECT_TRUE(fs::is_empty(folder));
  fs::remove_all(folder);
}

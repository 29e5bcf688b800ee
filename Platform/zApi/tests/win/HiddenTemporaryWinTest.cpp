// A leading dot hides nothing on Windows: the writer's temporary file carries the hidden attribute, so
// that a run killed mid-write leaves nothing users see, and what it publishes is shown as any file.
#include <filesystem>
#include <string>
#include <windows.h>

#include <gtest/gtest.h>
#include <process/ProgramRun.h>
#include <zApi/zWholeFile.h>
#include <zApi/zWinText.h>

namespace {

namespace fs = std::filesystem;

bool Hidden(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(zApi::win::WidePath(path).c_str());
  EXPECT_NE(attributes, INVALID_FILE_ATTRIBUTES) << path;
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN) != 0;
}

TEST(zApi_WholeFileWin, TheTemporaryIsHiddenAndThePublishedFileIsNot) {
  const fs::path folder = ZykTest::MakeTempFolder("zApiHidden \u00dc \u6e2c");
  const std::u8string base = folder.generic_u8string();
  for (const bool replaces : {false, true}) {
    SCOPED_TRACE(replaces ? "replacing a file" : "a new file");
    const std::string target = std::string(base.begin(), base.end()) + (replaces ? "/old.dat" : "/new.dat");
    if (replaces) {
      zApi::WholeFile first;
      ASSERT_EQ(first.Open(target), zOK);
      ASSERT_EQ(first.Commit(), zOK);
    }
    zApi::WholeFile file;
    ASSERT_EQ(file.Open(target), zOK);
    ASSERT_EQ(file.Write("bytes", 5), zOK);
    const std::string temp = file.TemporaryPath();
    EXPECT_TRUE(Hidden(temp));
    ASSERT_EQ(file.Commit(), zOK);
    EXPECT_FALSE(Hidden(target));
  }
  fs::remove_all(folder);
}

} // namespace

// The file system's own answer: a second name that Windows takes for the first opens that file, so
// that a file made exclusively under it is refused. zApi::FoldedName must agree on every pair.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <process/ProgramRun.h>
#include <windows.h>
#include <zApi/zFileName.h>
#include <zApi/zWinText.h>

#include "../CaseTwins.h"

namespace {

namespace fs = std::filesystem;

bool MadeNew(const std::wstring& path) {
  const HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}

TEST(zApi_FileNameWin, TheFileSystemFoldsNamesAsFoldedName) {
  const fs::path root = ZykTest::MakeTempFolder("zApiCaseTwins");
  int pair = 0;
  for (const ZapiTests::CaseTwins& c : ZapiTests::kCaseTwins) {
    SCOPED_TRACE(std::string(c.a) + " / " + c.b);
    const fs::path folder = root / std::to_string(pair++);
    fs::create_directory(folder);
    ASSERT_TRUE(MadeNew((folder / zApi::win::Wide(c.a)).wstring()));
    EXPECT_EQ(!MadeNew((folder / zApi::win::Wide(c.b)).wstring()), c.oneFile);
    EXPECT_EQ(zApi::FoldedName(c.a) == zApi::FoldedName(c.b), c.oneFile);
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

} // namespace

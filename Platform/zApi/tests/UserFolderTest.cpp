/*
 * Tests the user-data folder lookup and the writability probe. On Windows the folder comes from
 * LOCALAPPDATA with its slashes turned forward; elsewhere from an absolute XDG_DATA_HOME, else
 * HOME plus .local/share, and it is refused when neither serves or the buffer is too small. The
 * writability check accepts an existing folder and rejects a missing path or a plain file.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <process/ProgramRun.h>
#include <zApi/zPath.h>
#include <zApi/zSystemPath.h>
#include <zApiTest/ScopedVariable.h>

namespace {

namespace fs = std::filesystem;

using zApiTest::ScopedVariable;

std::string UserData(zSize capacity = 512) {
  std::string out(capacity, '\0');
  if (zDirectory_UserData(out.data(), capacity) != zOK) return "(refused: " + std::string(out.c_str()) + ")";
  // c_str() stops at the first NUL, trimming the unused capacity.
  return out.c_str();
}

TEST(zApi_UserFolder, TheUsersDataFolderIsTheSystemsOwn) {
#ifdef _WIN32
  const ScopedVariable local("LOCALAPPDATA", "C:\\Users\\A User\\AppData\\Local");
  EXPECT_EQ(UserData(), "C:/Users/A User/AppData/Local");
#else
  const struct {
    const char* xdg;
    const char* home;
    const char* expected;
  } cases[] = {
      {"/data/of a user", "/home/u", "/data/of a user"},
      {nullptr, "/home/u", "/home/u/.local/share"},
      {nullptr, "/home/u/", "/home/u/.local/share"},
      {"relative/is/ignored", "/home/u", "/home/u/.local/share"},
      {"", "/", "/.local/share"},
      {nullptr, nullptr, "(refused: )"},
  };
  for (const auto& c : cases) {
    const ScopedVariable xdg("XDG_DATA_HOME", c.xdg), home("HOME", c.home);
    EXPECT_EQ(UserData(), c.expected) << (c.xdg ? c.xdg : "-") << " " << (c.home ? c.home : "-");
  }
  const ScopedVariable xdg("XDG_DATA_HOME", "/a/folder/longer/than/the/buffer");
  // The 32-character folder cannot fit a capacity of 10, so the call is refused.
  EXPECT_EQ(UserData(10), "(refused: )");
#endif
}

TEST(zApi_UserFolder, AFolderIsWritableWhenAFileCanBeMadeInIt) {
  const fs::path folder = ZykTest::MakeTempFolder("zapi-writable");
  // The file gives a plain-file path to check below.
  std::ofstream(folder / "a file") << "x";
  EXPECT_TRUE(zDirectory_IsWritable(zApi::PathText(folder).c_str()));
  EXPECT_FALSE(zDirectory_IsWritable(zApi::PathText(folder / "missing").c_str()));
  EXPECT_FALSE(zDirectory_IsWritable(zApi::PathText(folder / "a file").c_str()));
  // The probe leaves nothing behind.
  size_t entries = 0;
  // Only "a file" should remain, so a count of 1 shows the probe removed what it made.
  for (const auto& entry : fs::directory_iterator(folder)) entries += entry.exists() ? 1 : 0;
  EXPECT_EQ(entries, 1u);
  fs::remove_all(folder);
}

} // namespace

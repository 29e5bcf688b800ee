// Drive-letter paths on Linux: mapped below a drive root folder (ZAPI_DRIVE_ROOT, else a per-user
// folder), as Linux has no drives. The Windows build uses them as they stand (win/DrivePathsWinTest.cpp).
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <zApi/zPath.h>
#include <zApiTest/ScopedVariable.h>

namespace {

// Sets (or unsets, with nullopt) an environment variable for one test.
using EnvVar = zApiTest::ScopedVariable;

std::string Native(const char* path) {
  char out[512];
  EXPECT_EQ(zPath_ToNative(path, out, sizeof out), zOK) << path;
  return out;
}

struct MapCase {
  const char* path;
  const char* expected; // "@" stands for the drive root
};

TEST(zApi_Paths, DriveLettersMapBelowTheRootWithTheLetterInUpperCase) {
  EnvVar root("ZAPI_DRIVE_ROOT", "/srv/drives/");
  const MapCase cases[] = {
      {"C:/TlTools/ProfileSort", "@/C/TlTools/ProfileSort"},
      {"c:\\TlTools\\ProfileSort\\a.sot", "@/C/TlTools/ProfileSort/a.sot"},
      {"z:/Mixed\\Separators/x", "@/Z/Mixed/Separators/x"},
      {"D:", "@/D"},
      {"D:\\", "@/D/"},
      {"/var/data/a.tif", "/var/data/a.tif"}, // not a drive path: kept
      {"rel\\dir/a.tif", "rel/dir/a.tif"},
      {"C:file", "C:file"},     // no separator after the colon: not a drive path
      {"1:/x", "1:/x"},         // not a letter
      {"", ""},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::string expected = c.expected;
    if (expected.starts_with('@')) expected = "/srv/drives" + expected.substr(1);
    EXPECT_EQ(Native(c.path), expected);
  }
}

TEST(zApi_Paths, WithoutDriveRootDrivesLiveInAPerUserFolder) {
  EnvVar root("ZAPI_DRIVE_ROOT", nullptr);
  EnvVar home("HOME", "/home/tester");
  EXPECT_EQ(Native("C:/TlTools"), "/home/tester/.zapi-drives/C/TlTools");
}

TEST(zApi_Paths, MappedPathThatDoesNotFitIsRefused) {
  EnvVar root("ZAPI_DRIVE_ROOT", "/r");
  char out[8];
  EXPECT_EQ(zPath_ToNative("C:/abc", out, sizeof out), zERROR_BUFFER_SIZE); // "/r/C/abc" + zero = 9
  EXPECT_STREQ(out, "");
  EXPECT_EQ(zPath_ToNative("C:/ab", out, sizeof out), zOK);
  EXPECT_STREQ(out, "/r/C/ab");
}

} // namespace

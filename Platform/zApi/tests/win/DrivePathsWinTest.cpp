// Drive-letter paths on Windows: used as they stand, whatever ZAPI_DRIVE_ROOT says, with '/' for '\'.
#include <cstdlib>
#include <string>

#include <gtest/gtest.h>
#include <zApi/zPath.h>

namespace {

TEST(zApi_DrivePaths, StandAsTheyAreWithForwardSeparators) {
  _putenv_s("ZAPI_DRIVE_ROOT", "C:/srv/drives"); // the Linux stand-in's setting: no effect here
  const std::pair<const char*, const char*> cases[] = {
      {"C:/TlTools/ProfileSort", "C:/TlTools/ProfileSort"},
      {"c:\\TlTools\\ProfileSort\\a.sot", "c:/TlTools/ProfileSort/a.sot"},
      {"z:/Mixed\\Separators/x", "z:/Mixed/Separators/x"},
      {"D:", "D:"},
      {"D:\\", "D:/"},
      {"rel\\dir/a.tif", "rel/dir/a.tif"},
      {"", ""},
  };
  for (const auto& [path, expected] : cases) {
    SCOPED_TRACE(path);
    char out[512];
    ASSERT_EQ(zPath_ToNative(path, out, sizeof out), zOK);
    EXPECT_STREQ(out, expected);
  }
  _putenv_s("ZAPI_DRIVE_ROOT", "");
}

TEST(zApi_DrivePaths, PathThatDoesNotFitIsRefused) {
  char out[7];
  EXPECT_EQ(zPath_ToNative("C:\\abcd", out, sizeof out), zERROR_BUFFER_SIZE); // "C:/abcd" + zero = 8
  EXPECT_STREQ(out, "");
  EXPECT_EQ(zPath_ToNative("C:\\abc", out, sizeof out), zOK);
  EXPECT_STREQ(out, "C:/abc");
}

} // namespace

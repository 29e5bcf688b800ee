// Windows's device names exist in every folder: a file "written" there would reach the device, so the
// writer refuses them, with an extension or trailing spaces too, before anything is written.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <process/ProgramRun.h>
#include <zApi/zWholeFile.h>

namespace {

namespace fs = std::filesystem;

TEST(zApi_WholeFileWin, ReservedDeviceNamesAreNotWritten) {
  const fs::path folder = ZykTest::MakeTempFolder("zApiReserved");
  const std::u8string base = folder.generic_u8string();
  const std::string prefix = std::string(base.begin(), base.end()) + "/";
  struct Case {
    std::string name;
    zStatus status;
  } cases[] = {
      {"NUL", zERROR_TYPE},      {"nul.txt", zERROR_TYPE}, {"CON", zERROR_TYPE},   {"Aux.xml", zERROR_TYPE},
      {"COM1", zERROR_TYPE},     {"lpt9.dat", zERROR_TYPE}, {"PRN ", zERROR_TYPE}, {"NULL", zOK},
      {"CONSOLE.txt", zOK},      {"COM10", zOK},           {"com.txt", zOK},       {"xNUL", zOK},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zApi::WholeFile file;
    EXPECT_EQ(file.Open(prefix + c.name), c.status);
    EXPECT_EQ(file.IsPending(), c.status == zOK);
  }
  std::error_code ec;
  fs::remove_all(folder, ec);
}

} // namespace

// A program whose path is too long for the system to start it by (260 characters and more) and that
// has no short name within that is refused as such, not as a missing file.
#include <ZykFixtures.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <zApi/zWholeFile.h>

#include "ProcessRunner.h"

namespace {

TEST(TlZykUtil_Processes, AProgramPathTooLongToStartByIsSaidSo) {
  const std::string root = ZykFixtures::MakeTempFolder("zykprocess");
  std::string folder = root;
  while (folder.size() < 300) folder += "/Messreihe-0123456789-abcdefghijklmn";
  std::string failure;
  errno = 0;
  EXPECT_EQ(TlZykUtil::RunProcess(folder + "/tar.exe", {"tar"}, failure), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  EXPECT_EQ(failure, "its path is too long");
  errno = 0;
  EXPECT_EQ(TlZykUtil::RunProcess(root + "/tar.exe", {"tar"}, failure), -1); // short enough, and missing
  EXPECT_NE(errno, ENAMETOOLONG);
  EXPECT_NE(failure.find("(error 2)"), std::string::npos) << failure; // the system's ERROR_FILE_NOT_FOUND
  zApi::RemoveTree(root);
}

} // namespace

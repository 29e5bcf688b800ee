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
  errno = 0;
  EXPECT_EQ(TlZykUtil::RunProcess(folder + "/tar.exe", {"tar"}), -1);
  EXPECT_EQ(errno, ENAMETOOLONG);
  errno = 0;
  EXPECT_EQ(TlZykUtil::RunProcess(root + "/tar.exe", {"tar"}), -1); // short enough, and missing
  EXPECT_NE(errno, ENAMETOOLONG);
  zApi::RemoveTree(root);
}

} // namespace

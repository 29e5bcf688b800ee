// The unpacking folder goes whole at the end of a run however deep the package's folders, and what
// could not be removed, a run's own or a killed run's, is said with its reason.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <process/PosixProcess.h>
#include <zApi/zLock.h>

#include "InjectorFixture.h"

using namespace InjectorTests;
using ::testing::HasSubstr;

namespace {

using TlZykUtil_ScratchRemoval = TlZykUtil_Program;

// A member 70 folders deep: the run exits 0 and leaves nothing of its unpacking in the temporary
// folder (the removal stopped at 64 levels and kept the whole package, unsaid).
TEST_F(TlZykUtil_ScratchRemoval, APackageWithDeepFoldersLeavesNothing) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  std::string deep = "docs";
  for (int level = 1; level < 70; ++level) deep += "/l";
  const std::string package =
      Package("deep", Manifest("*", "Deep", {{"linux_arm7", {{"ZykApp", "lib/libDeep.so", "/user/libDeep.so", ""}}}}),
              {{"lib/libDeep.so", "so"}, {deep + "/readme.txt", "deep"}});
  ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("Out", {fw}, {package}));
  const auto r = Inject({"--config", "update_config.xml", "--platform", "all"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(TempLeftovers(), std::vector<std::string>{});
  EXPECT_THAT(r.err, ::testing::Not(HasSubstr("could not remove")));
}

// A killed run's folder (its mark held by nobody) holding a file nobody may remove (immutable, which
// only root may mark): the next run takes it, removes the rest, and says where the folder now is and
// what stays in it and why.
TEST_F(TlZykUtil_ScratchRemoval, WhatCouldNotBeRemovedIsSaid) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  const std::string package = Package("tool", Manifest("*", "Tool", {{"linux_arm7", {{"ZykApp", "a.so", "/user/a.so", ""}}}}),
                                      {{"a.so", "a"}});
  const std::string leftover = tmp_ + "/TlZykUtil-unpacking-" + std::to_string(ZykTest::GonePid()) + "-Stuck1";
  ZykFixtures::WriteFile(leftover + "/1/tool/stuck.so", "x");
  ZykFixtures::WriteFile(leftover + "/1/tool/other.so", "x");
  ZykFixtures::WriteFile(leftover + "/" + zApi::HeldLock::kFolderMark, "");
  const int file = ::open((leftover + "/1/tool/stuck.so").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  int flags = 0;
  if (::ioctl(file, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= FS_IMMUTABLE_FL, ::ioctl(file, FS_IOC_SETFLAGS, &flags)) != 0) {
    ::close(file);
    GTEST_SKIP() << "no file can be marked immutable here";
  }
  ZykFixtures::WriteFile(app_ + "/update_config.xml", Config("Out", {fw}, {package}));
  const auto r = Inject({"--config", "update_config.xml", "--platform", "all"});
  flags &= ~FS_IMMUTABLE_FL;
  ::ioctl(file, FS_IOC_SETFLAGS, &flags);
  ::close(file);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> left = TempLeftovers();
  ASSERT_EQ(left.size(), 1u) << r.err;
  EXPECT_THAT(left[0], ::testing::StartsWith("TlZykUtil-making-"));
  EXPECT_THAT(r.err, HasSubstr("TlZykUtil: could not remove all of '" + Shown(tmp_ + "/" + left[0]) + "': '" +
                               Shown("1/tool/stuck.so") + "' in it stays: Operation not permitted\n"));
  EXPECT_TRUE(ZykFixtures::Exists(tmp_ + "/" + left[0] + "/1/tool/stuck.so"));
  EXPECT_FALSE(ZykFixtures::Exists(tmp_ + "/" + left[0] + "/1/tool/other.so"));
}

} // namespace

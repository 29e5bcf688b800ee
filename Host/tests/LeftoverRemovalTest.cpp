// A killed run's leftover goes whole however deep its folders, and what cannot be removed is said: the
// entry that stays, by its path in the leftover, and why.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sstream>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <host/HostTestSupport.h>
#include <zApi/zLock.h>
#include <zApi/zWholeFile.h>
#include "Temporaries.h"

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

pid_t EndedChildPid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  ::waitpid(child, nullptr, 0);
  return child;
}

// A leftover of a killed run of this release: its mark, which nobody holds.
fs::path MakeKilledRunsLeftover(const fs::path& parent, const std::string& unique) {
  const fs::path leftover = parent / (".out.partial-" + std::to_string(EndedChildPid()) + "-" + unique);
  fs::create_directories(leftover);
  WriteText(leftover / zApi::HeldLock::kFolderMark, "");
  return leftover;
}

// A leftover 20,000 folders deep goes at the next clean (it stayed for ever: the removal stopped at 64
// levels, and what it kept was judged again each time). In memory where the system has it: a disk that
// discards freed blocks takes milliseconds for each folder removed.
TEST(TlPryx_LeftoverRemoval, ALeftoverOfAnyDepthGoes) {
  TempDir dir;
  fs::path parent = dir / "shared";
  std::string pattern = "/dev/shm/tlpryx-deep-XXXXXX";
  const bool inMemory = fs::is_directory("/dev/shm") && ::mkdtemp(pattern.data());
  if (inMemory) parent = pattern;
  fs::create_directories(parent);
  const fs::path leftover = MakeKilledRunsLeftover(parent, "Deep01");
  int folder = ::open(leftover.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; folder >= 0 && level < 20000; ++level) {
    if (::mkdirat(folder, "d", 0755) != 0) break;
    const int sub = ::openat(folder, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(folder);
    folder = sub;
  }
  ASSERT_GE(folder, 0);
  ::close(::openat(folder, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644));
  ::close(folder);
  std::ostringstream report;
  RemoveDeadTemporaries(parent, report);
  EXPECT_FALSE(fs::exists(fs::symlink_status(leftover))) << report.str();
  EXPECT_THAT(report.str(), Not(HasSubstr("could not remove")));
  if (inMemory) zApi::RemoveTree(parent.string());
}

// A file nobody may remove (immutable, which only root may mark) in a leftover: the rest goes, and the
// report names the folder, where it was moved for its removal, the file and the reason.
TEST(TlPryx_LeftoverRemoval, WhatStaysIsSaid) {
  TempDir dir;
  const fs::path leftover = MakeKilledRunsLeftover(dir / "shared", "Stuck1");
  fs::create_directories(leftover / "gen");
  WriteText(leftover / "gen" / "stuck.tif", "x");
  WriteText(leftover / "gen" / "other.tif", "x");
  const int file = ::open((leftover / "gen" / "stuck.tif").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  int flags = 0;
  if (::ioctl(file, FS_IOC_GETFLAGS, &flags) != 0 || (flags |= FS_IMMUTABLE_FL, ::ioctl(file, FS_IOC_SETFLAGS, &flags)) != 0) {
    ::close(file);
    GTEST_SKIP() << "no file can be marked immutable here";
  }
  std::ostringstream report;
  RemoveDeadTemporaries(dir / "shared", report);
  flags &= ~FS_IMMUTABLE_FL;
  ::ioctl(file, FS_IOC_SETFLAGS, &flags);
  ::close(file);
  // Taken under a name of this run's before its removal: the report names both.
  std::vector<fs::path> left;
  for (const auto& entry : fs::directory_iterator(dir / "shared")) left.push_back(entry.path());
  ASSERT_EQ(left.size(), 1u) << report.str();
  EXPECT_THAT(report.str(), HasSubstr("tlpryx: could not remove all of '" + leftover.string() + "' (moved to '" +
                                      left[0].string() +
                                      "' for its removal): 'gen/stuck.tif' in it stays: Operation not permitted\n"));
  EXPECT_TRUE(fs::exists(left[0] / "gen" / "stuck.tif"));
  EXPECT_FALSE(fs::exists(left[0] / "gen" / "other.tif"));
}

} // namespace

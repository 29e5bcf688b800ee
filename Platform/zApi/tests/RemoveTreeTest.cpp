// The removal of folder trees on POSIX systems: any depth with a few descriptors, links swapped in at
// each moment of a removal never followed, and what stays said.
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <process/ProgramRun.h>
#include <zApi/zWholeFile.h>

namespace {

namespace fs = std::filesystem;

// Makes `levels` folders "d" one inside the other below `top`, with the file "f" in every `every`-th
// (and the deepest), through descriptors: no path that long could be named. Answers the count of
// entries made.
unsigned long MakeDeepTree(const std::string& top, int levels, int every) {
  unsigned long made = 0;
  int dir = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 1; dir >= 0 && level <= levels; ++level) {
    if (::mkdirat(dir, "d", 0755) != 0) break;
    const int sub = ::openat(dir, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(dir);
    dir = sub;
    ++made;
    if (dir >= 0 && (level % every == 0 || level == levels)) {
      const int file = ::openat(dir, "f", O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (file >= 0) ++made, ::close(file);
    }
  }
  if (dir >= 0) ::close(dir);
  return made;
}

// A fresh folder in memory (/dev/shm) where the system has one, else in the temporary folder: a
// disk that discards freed blocks takes milliseconds for each folder removed, and these trees hold
// thousands.
fs::path FolderInMemory(const std::string& tag) {
  std::error_code error;
  if (!fs::is_directory("/dev/shm", error)) return ZykTest::MakeTempFolder(tag);
  std::string pattern = "/dev/shm/" + tag + "-XXXXXX";
  return ::mkdtemp(pattern.data()) ? fs::path(pattern) : ZykTest::MakeTempFolder(tag);
}

// While it lives, the process may open only `free` more descriptors than it has open.
class FewDescriptors {
public:
  explicit FewDescriptors(int free) {
    ::getrlimit(RLIMIT_NOFILE, &saved_);
    rlimit limit = saved_;
    int fd = 0;
    for (int found = 0; found < free; ++fd)
      if (::fcntl(fd, F_GETFD) < 0) ++found;
    limit.rlim_cur = static_cast<rlim_t>(fd);
    ok_ = ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
  }
  ~FewDescriptors() { ::setrlimit(RLIMIT_NOFILE, &saved_); }
  bool Ok() const { return ok_; }

private:
  rlimit saved_{};
  bool ok_ = false;
};

struct CountedRemoval {
  unsigned long removed = 0;
};

void Count(void* context, unsigned long removed) { static_cast<CountedRemoval*>(context)->removed = removed; }

struct DeepCase {
  const char* name;
  int levels;
  int every;     // a file in every so many levels
  bool own;      // through RemoveOwnFolder, else RemoveTree
  bool inMemory; // see FolderInMemory
};

class zApi_RemoveTree : public testing::TestWithParam<DeepCase> {};

// A package member 70 folders deep, and a leftover 20,000 deep: removed whole with six descriptors to
// spare (where each level held one, at most 64 levels were taken, and the rest stayed).
TEST_P(zApi_RemoveTree, ATreeOfAnyDepthGoesWithAFewDescriptors) {
  const DeepCase& c = GetParam();
  const fs::path root = c.inMemory ? FolderInMemory("zapi-deep") : ZykTest::MakeTempFolder("zapi-deep");
  const std::string top = (root / "left").string();
  fs::create_directory(top);
  const unsigned long made = MakeDeepTree(top, c.levels, c.every);
  ASSERT_GE(made, static_cast<unsigned long>(c.levels));
  CountedRemoval counted;
  zApi::RemovalLeft left;
  bool gone = false;
  {
    const FewDescriptors few(6);
    ASSERT_TRUE(few.Ok());
    gone = c.own ? zApi::RemoveOwnFolder(top, Count, &counted, &left) : zApi::RemoveTree(top, left);
  }
  EXPECT_TRUE(gone) << "left '" << left.entry << "': " << std::strerror(left.error);
  EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
  if (c.own) {
    EXPECT_EQ(counted.removed, made + 1) << "every entry, and the folder last";
  }
  fs::remove_all(root);
}

INSTANTIATE_TEST_SUITE_P(Depths, zApi_RemoveTree,
                         testing::Values(DeepCase{"Member70Deep", 70, 1, false, false}, DeepCase{"Own70Deep", 70, 7, true, false},
                                         DeepCase{"Leftover20000Deep", 20000, 1000, false, true},
                                         DeepCase{"Own20000Deep", 20000, 5000, true, true}),
                         [](const testing::TestParamInfo<DeepCase>& param) { return std::string(param.param.name); });

// A folder deep in a leftover is swapped for a link to a canary folder, at each moment of the removal
// in turn (after each entry removed), and moved either within the leftover or beside the canary: the
// canary keeps every file, and the leftover goes whole. Moved out while it was being emptied, the folder
// itself is this tree's and may go; the folder it was moved into is never read through it.
TEST(zApi_RemoveTreeMoments, AFolderSwappedForALinkAtAnyMomentIsNeverFollowed) {
  const fs::path root = FolderInMemory("zapi-swap");
  const fs::path canary = root / "canary", beside = root / "beside";
  fs::create_directories(canary);
  fs::create_directories(beside);
  for (int i = 0; i < 5; ++i) {
    std::ofstream(canary / ("c" + std::to_string(i))) << "canary";
    std::ofstream(beside / ("b" + std::to_string(i))) << "beside";
  }
  const std::string top = (root / "left").string();
  // 66 levels, then the folder swapped ("s", holding three files and a folder with two), then 4 more.
  fs::path swapped = top;
  for (int level = 0; level < 66; ++level) swapped /= "d";
  swapped /= "s";
  const auto make = [&] {
    fs::create_directories(swapped / "t");
    for (const char* name : {"s1", "s2", "s3", "t/t1", "t/t2"}) std::ofstream(swapped / name) << "x";
    MakeDeepTree((swapped / "t").string(), 4, 2);
  };
  make();
  CountedRemoval total;
  ASSERT_TRUE(zApi::RemoveOwnFolder(top, Count, &total));
  for (const bool outside : {false, true}) {
    for (unsigned long moment = 1; moment <= total.removed; ++moment) {
      SCOPED_TRACE((outside ? "moved beside the canary, at removal " : "moved within, at removal ") +
                   std::to_string(moment));
      make();
      struct Swap {
        fs::path folder, away, canary;
        unsigned long moment, removed = 0;
      } swap{swapped, outside ? beside / "moved" : fs::path(top) / "moved", canary, moment};
      const auto at = [](void* context, unsigned long removed) {
        auto& s = *static_cast<Swap*>(context);
        s.removed = removed;
        struct stat st {};
        if (removed != s.moment || ::lstat(s.folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
        if (::rename(s.folder.c_str(), s.away.c_str()) == 0) (void)!::symlink(s.canary.c_str(), s.folder.c_str());
      };
      zApi::RemovalLeft left;
      EXPECT_TRUE(zApi::RemoveOwnFolder(top, at, &swap, &left)) << left.entry << ": " << std::strerror(left.error);
      EXPECT_FALSE(fs::exists(fs::symlink_status(top)));
      for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(fs::exists(canary / ("c" + std::to_string(i))));
        ASSERT_TRUE(fs::exists(beside / ("b" + std::to_string(i))));
      }
      zApi::RemoveTree((beside / "moved").string());
      zApi::RemoveTree(top);
    }
  }
  fs::remove_all(root);
}

// What could not be removed is said: the first entry that stayed, below the folder, and why.
TEST(zApi_RemoveTreeMoments, WhatStaysIsSaid) {
  const fs::path root = ZykTest::MakeTempFolder("zapi-left");
  const std::string top = (root / "left").string();
  struct Case {
    int free; // descriptors
    const char* entry;
    bool fileGoes; // "a/g"
  };
  for (const Case& c : {Case{0, "", false}, Case{1, "a", false}, Case{2, "a/b", true}}) {
    SCOPED_TRACE(c.free);
    fs::create_directories(top + "/a/b/c");
    std::ofstream(top + "/a/b/c/f") << "x";
    std::ofstream(top + "/a/g") << "x";
    zApi::RemovalLeft left;
    bool gone = true;
    {
      const FewDescriptors few(c.free);
      ASSERT_TRUE(few.Ok());
      gone = zApi::RemoveTree(top, left);
    }
    EXPECT_FALSE(gone);
    EXPECT_EQ(left.entry, c.entry);
    EXPECT_EQ(left.error, EMFILE);
    EXPECT_TRUE(fs::exists(top + "/a/b/c/f"));
    EXPECT_EQ(fs::exists(top + "/a/g"), !c.fileGoes) << "what could go went";
    ASSERT_TRUE(zApi::RemoveTree(top, left));
    EXPECT_EQ(left.error, 0);
  }
  // Far down, only the end of the path is told: a file that nobody may remove (immutable, which only
  // root may mark) 600 levels down.
  fs::create_directory(top);
  MakeDeepTree(top, 600, 1000);
  int bottom = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  for (int level = 0; level < 600 && bottom >= 0; ++level) {
    const int sub = ::openat(bottom, "d", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::close(bottom);
    bottom = sub;
  }
  ASSERT_GE(bottom, 0);
  const int file = ::openat(bottom, "f", O_RDONLY | O_CLOEXEC);
  ASSERT_GE(file, 0);
  // Marked immutable while it lives.
  struct Immutable {
    int fd, flags = 0;
    bool marked = false;
    explicit Immutable(int file) : fd(file) {
      marked = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 &&
               (flags |= FS_IMMUTABLE_FL, ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0);
    }
    ~Immutable() {
      flags &= ~FS_IMMUTABLE_FL;
      if (marked) ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
      ::close(fd);
    }
  };
  bool marked = false;
  {
    const Immutable immutable(file);
    marked = immutable.marked;
    if (marked) {
      zApi::RemovalLeft left;
      EXPECT_FALSE(zApi::RemoveTree(top, left));
      EXPECT_EQ(left.error, EPERM);
      EXPECT_EQ(left.entry.rfind(".../", 0), 0u) << left.entry;
      EXPECT_LT(left.entry.size(), 1024u);
      EXPECT_TRUE(left.entry.size() > 6 && left.entry.ends_with("/d/d/f")) << left.entry;
    }
  }
  ::close(bottom);
  zApi::RemovalLeft left;
  EXPECT_TRUE(zApi::RemoveTree(top, left));
  fs::remove_all(root);
  if (!marked) GTEST_SKIP() << "no file could be marked immutable here: the long path is untold";
}

} // namespace

// The output folder's guards: what an earlier run's manifest may name, earlier outputs that cannot be
// removed, a link named as the output folder, and the hidden folders of killed runs.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <random>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <host/HostTestSupport.h>
#include <zApi/zLock.h>
#include "AtomicFile.h"
#include "JobFile.h"
#include "OutputFolder.h"
#include "Temporaries.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

// An earlier run's outputs as tlpryx leaves them: "gen/a.txt" and a manifest listing `entries`.
void EarlierOutputs(const fs::path& out, const std::vector<std::string>& entries = {"gen/a.txt"}) {
  fs::create_directories(out / "gen");
  WriteText(out / "gen" / "a.txt", "earlier");
  Json files = Json::array();
  for (const std::string& entry : entries) files.push_back(entry);
  WriteText(out / kRunManifestName, Json{{"steps", Json::array({Json{{"files", files}}})}}.dump());
}

// A run's outputs written and published through `folder`.
void Publish(OutputFolder& folder, const std::string& text) {
  WriteFileStaged(folder.Staging() / "new.txt", std::string_view(text), &folder.Syncer());
  WriteFileStaged(folder.Staging() / kRunManifestName, std::string_view(R"({"steps": [{"files": ["new.txt"]}]})"),
                  &folder.Syncer());
  folder.Commit();
}

// Makes `file` (in folder `folder`) impossible for this process to remove while it lives: the folder
// read-only for a user, the file immutable for root, who passes over permissions.
class Unremovable {
public:
  Unremovable(const fs::path& folder, const fs::path& file) : folder_(folder), file_(file) {
    if (::geteuid() != 0) {
      fs::permissions(folder_, fs::perms::owner_read | fs::perms::owner_exec);
      held_ = true;
      return;
    }
    fd_ = ::open(file_.c_str(), O_RDONLY | O_CLOEXEC);
    int flags = 0;
    if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      held_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  Unremovable(const Unremovable&) = delete;
  Unremovable& operator=(const Unremovable&) = delete;
  ~Unremovable() {
    if (fd_ >= 0) {
      int flags = 0;
      if (held_ && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fd_, FS_IOC_SETFLAGS, &flags);
      }
      ::close(fd_);
    } else if (held_) {
      fs::permissions(folder_, fs::perms::owner_all);
    }
  }
  bool Held() const { return held_; }

private:
  fs::path folder_, file_;
  int fd_ = -1;
  bool held_ = false;
};

// The id of a process that has ended and been reaped.
pid_t GonePid() {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(0);
  int status = 0;
  ::waitpid(child, &status, 0);
  return child;
}

// Marks `folder` as a run of this release does, and leaves the mark unheld, as a killed run does.
void MarkAsKilledRuns(const fs::path& folder) { WriteText(folder / zApi::HeldLock::kFolderMark, ""); }

// Starts tlpryx with `args`, its output streams discarded.
pid_t StartTlpryx(const std::vector<std::string>& args) {
  std::vector<std::string> strings{(BinDir() / "tlpryx").string()};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start tlpryx");
  return pid;
}

// Starts tlpryx with `args` and the variables `env` added, its error stream into the file `err`.
pid_t StartTlpryxWith(const std::vector<std::string>& args, const std::vector<std::string>& env, const fs::path& err) {
  std::vector<std::string> strings{(BinDir() / "tlpryx").string()};
  strings.insert(strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::vector<std::string> variables(env);
  for (char** v = environ; *v; ++v) variables.push_back(*v);
  std::vector<char*> envp;
  for (std::string& s : variables) envp.push_back(s.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) throw std::runtime_error("cannot start tlpryx");
  return pid;
}

// Every path below `folder`, relative to it; what vanishes while it is listed is left out.
std::set<std::string> Tree(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(folder, error); !error && it != fs::recursive_directory_iterator();
       it.increment(error))
    names.insert(it->path().lexically_relative(folder).string());
  return names;
}

} // namespace

// An entry naming anything outside the folder makes the folder foreign (the absolute ones once made
// the check climb from "/" to "/" for ever).
TEST(TlPryx_OutputFolder, AManifestNamingAnythingOutsideItsFolderIsForeign) {
  const std::string cases[] = {"/a", "/", "../outside.txt", "gen/../../outside.txt", "..", ".", ""};
  for (const std::string& entry : cases) {
    SCOPED_TRACE("entry '" + entry + "'");
    TempDir dir;
    const fs::path out = dir / "out";
    EarlierOutputs(out, {"gen/a.txt", entry});
    EXPECT_THAT(HostErrorText([&] { OutputFolder folder(out); }),
                HasSubstr("its run manifest names '" + entry + "', which is not inside it"));
    EXPECT_THAT(ListNames(dir.Path()), ElementsAre("out"));
    EXPECT_EQ(ReadText(out / "gen" / "a.txt"), "earlier");
  }
}

TEST(TlPryx_OutputFolder, AManifestReachingOutThroughALinkIsForeign) {
  TempDir dir;
  const fs::path out = dir / "out";
  EarlierOutputs(out, {"gen/a.txt", "elsewhere/b.txt"});
  fs::create_directories(dir / "kept");
  WriteText(dir / "kept" / "b.txt", "someone else's");
  fs::create_directory_symlink("../kept", out / "elsewhere");
  EXPECT_THAT(HostErrorText([&] { OutputFolder folder(out); }), HasSubstr("holds 'elsewhere', which its run did not write"));
  EXPECT_EQ(ReadText(dir / "kept" / "b.txt"), "someone else's");
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("kept", "out"));
}

// Earlier outputs that cannot be removed are reported and kept whole, whether they were so before the
// run or became so while it ran; nothing hidden is left beside them.
TEST(TlPryx_OutputFolder, EarlierOutputsThatCannotBeRemovedAreKeptAndReported) {
  for (const bool duringTheRun : {false, true}) {
    SCOPED_TRACE(duringTheRun ? "made read-only during the run" : "read-only before the run");
    TempDir dir;
    const fs::path out = dir / "out";
    EarlierOutputs(out);
    std::unique_ptr<Unremovable> guard;
    if (!duringTheRun) {
      guard = std::make_unique<Unremovable>(out / "gen", out / "gen" / "a.txt");
      if (!guard->Held()) GTEST_SKIP() << "this file system cannot make a file immutable";
      EXPECT_THAT(HostErrorText([&] { OutputFolder folder(out); }), HasSubstr("in it is read-only"));
    } else {
      OutputFolder folder(out);
      WriteFileStaged(folder.Staging() / "new.txt", std::string_view("new"), &folder.Syncer());
      guard = std::make_unique<Unremovable>(out / "gen", out / "gen" / "a.txt");
      if (!guard->Held()) GTEST_SKIP() << "this file system cannot make a file immutable";
      EXPECT_THAT(HostErrorText([&] { folder.Commit(); }), HasSubstr("will not replace '" + out.string() + "': 'gen"));
    }
    EXPECT_THAT(ListNames(dir.Path()), ElementsAre("out"));
    EXPECT_THAT(ListNames(out), ElementsAre("gen", kRunManifestName));
    EXPECT_EQ(ReadText(out / "gen" / "a.txt"), "earlier");
  }
}

// A run killed after its outputs took their place, before its hold on them ended, leaves its lock file
// in them: the next run replaces them all the same.
TEST(TlPryx_OutputFolder, ALockFileLeftInPublishedOutputsIsNoForeignFile) {
  TempDir dir;
  EarlierOutputs(dir / "out");
  MarkAsKilledRuns(dir / "out");
  {
    OutputFolder folder(dir / "out");
    Publish(folder, "new");
  }
  EXPECT_THAT(ListNames(dir / "out"), ElementsAre("new.txt", kRunManifestName));
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("out"));
}

// A link named as the output folder is written through to the folder it points at, and stays a link.
TEST(TlPryx_OutputFolder, ALinkIsWrittenThroughAndStaysALink) {
  TempDir dir;
  {
    OutputFolder first(dir / "real");
    Publish(first, "first");
  }
  fs::create_directory_symlink("real", dir / "link");
  OutputFolder folder(dir / "link");
  EXPECT_EQ(folder.Target(), dir / "link");
  Publish(folder, "second");
  ASSERT_TRUE(fs::is_symlink(dir / "link"));
  EXPECT_EQ(fs::read_symlink(dir / "link"), "real");
  EXPECT_EQ(ReadText(dir / "real" / "new.txt"), "second");
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("link", "real"));
}

TEST(TlPryx_OutputFolder, ALinkToNoFolderIsRefusedAndKept) {
  TempDir dir;
  WriteText(dir / "file.txt", "a file");
  fs::create_symlink("file.txt", dir / "to-file");
  fs::create_symlink("missing", dir / "dangling");
  for (const char* link : {"to-file", "dangling"}) {
    SCOPED_TRACE(link);
    EXPECT_THAT(HostErrorText([&] { OutputFolder folder(dir / link); }), HasSubstr("it is a link to"));
    EXPECT_TRUE(fs::is_symlink(dir / link));
  }
  EXPECT_EQ(ReadText(dir / "file.txt"), "a file");
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("dangling", "file.txt", "to-file"));
}

// The hidden folders of runs that are gone are removed; everything else stays. A folder that bears no
// lock is kept until it is a day old, whatever its process id: one that names nothing here may be a
// run's in a container or on another host.
TEST(TlPryx_OutputFolder, RemovesOnlyTheTemporariesOfEndedRuns) {
  TempDir dir;
  const std::string gone = std::to_string(GonePid());
  const std::string alive = std::to_string(::getppid());
  // What bears a lock that no run holds goes, whatever process id its name carries; a day-old one
  // without a lock too: that id may be another's now.
  const std::string removed[] = {".out.partial-" + gone + "-aB3xYz", ".x-y.old-" + alive + "-000000",
                                 ".a.parent-" + gone + "-Qq1Qq1", ".out.partial-" + alive + "-Aged01",
                                 ".out.partial-" + gone + "-Aged02"};
  const std::string held[] = {".out.partial-" + alive + "-Held01", // its run still goes on
                              ".out.partial-" + gone + "-Held02"}; // in another PID namespace
  const std::string kept[] = {held[0], held[1],
                              ".out.partial-" + alive + "-aB3xYz", // an earlier release's, which held none
                              ".out.partial-" + gone + "-bB3xYz",  // no lock: a container's, or a host's
                              ".out.partial-" + gone + "-aB3xY",    // not a name tlpryx makes
                              ".out.unfinished-" + gone + "-aB3xYz", // nor this
                              "out.partial-" + gone + "-aB3xYz",    // nor this
                              ".out.partial-0" + gone + "-aB3xYz",  // nor this
                              ".out.partial--aB3xYz"};
  for (const std::string& name : removed) {
    fs::create_directories(dir / name / "sub");
    WriteText(dir / name / "sub" / "f.tif", "x");
  }
  for (size_t i = 0; i < 3; ++i) MarkAsKilledRuns(dir / removed[i]);
  for (const std::string& name : kept) {
    fs::create_directories(dir / name);
    WriteText(dir / name / "f.tif", "x");
  }
  for (size_t i = 3; i < std::size(removed); ++i)
    fs::last_write_time(dir / removed[i], fs::file_time_type::clock::now() - std::chrono::hours(25));
  std::vector<zApi::HeldLock> holds(std::size(held));
  for (size_t i = 0; i < std::size(held); ++i) ASSERT_EQ(holds[i].Hold((dir / held[i]).string()), zOK);
  WriteText(dir / (".file.partial-" + gone + "-abcdef"), "a file, not a folder of ours");
  fs::create_directories(dir / "target");
  WriteText(dir / "target" / "f.tif", "behind a link");
  MarkAsKilledRuns(dir / "target");
  fs::create_directory_symlink("target", dir / (".l.partial-" + gone + "-abcdef"));

  { OutputFolder folder(dir / "out"); }

  std::vector<std::string> expected(std::begin(kept), std::end(kept));
  expected.push_back(".file.partial-" + gone + "-abcdef");
  expected.push_back(".l.partial-" + gone + "-abcdef");
  expected.push_back("target");
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ListNames(dir.Path()), expected);
  EXPECT_EQ(ReadText(dir / "target" / "f.tif"), "behind a link");
}

// A run judges an earlier output folder while other runs replace it again and again (each one's outputs
// under other names, a mark in some): what goes while it is looked at is no refusal; the run looks again.
TEST(TlPryx_OutputFolder, AFolderReplacedWhileItIsJudgedIsJudgedAgain) {
  TempDir dir;
  const fs::path out = dir / "out";
  const auto outputs = [](const fs::path& folder, int n) {
    const std::string step = "step" + std::to_string(n % 3);
    fs::create_directories(folder / step / "sub");
    WriteText(folder / step / "sub" / "a.txt", "x");
    WriteText(folder / kRunManifestName,
              Json{{"steps", Json::array({Json{{"files", Json::array({step + "/sub/a.txt"})}}})}}.dump());
    if (n % 2) WriteText(folder / zApi::HeldLock::kFolderMark, ""); // a run killed as it let go
  };
  outputs(out, 0);
  std::atomic<bool> stop{false};
  std::thread others([&] {
    for (int n = 1; !stop.load(); ++n) {
      const fs::path next = dir / ("next" + std::to_string(n));
      outputs(next, n);
      ::renameat2(AT_FDCWD, next.c_str(), AT_FDCWD, out.c_str(), RENAME_EXCHANGE);
      zApi::RemoveTree(next.string());
    }
  });
  std::vector<std::string> refusals;
  for (int i = 0; i < 400 && refusals.size() < 5; ++i) {
    try {
      OutputFolder folder(out);
    } catch (const HostError& error) {
      refusals.push_back(error.what());
    }
  }
  stop = true;
  others.join();
  EXPECT_EQ(refusals, std::vector<std::string>{});
}

// A folder named as a leftover but owned by another user was put there by somebody else: no run of this
// user left it, and it stays, said.
TEST(TlPryx_OutputFolder, AnotherUsersFolderNamedAsALeftoverStays) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user's can be made here by root only";
  TempDir dir;
  const fs::path theirs = dir / (".out.partial-" + std::to_string(GonePid()) + "-aB3xYz");
  fs::create_directories(theirs / "sub");
  WriteText(theirs / "sub" / "f.tif", "theirs");
  MarkAsKilledRuns(theirs);
  for (const fs::path& path : {theirs, theirs / "sub", theirs / "sub" / "f.tif", theirs / zApi::HeldLock::kFolderMark})
    ASSERT_EQ(::lchown(path.c_str(), 65534, 65534), 0) << path;
  // Not a moment old: one that is is not looked at, whosever it is.
  fs::last_write_time(theirs, fs::file_time_type::clock::now() - std::chrono::minutes(1));
  std::ostringstream report;
  RemoveDeadTemporaries(dir.Path(), report);
  EXPECT_EQ(ReadText(theirs / "sub" / "f.tif"), "theirs");
  EXPECT_THAT(report.str(), HasSubstr("tlpryx: keeping '" + theirs.string() + "': another user owns it"));
}

// Somebody who may write the parent folder swaps a folder inside a leftover for a link to a folder of
// another's while the leftover is removed, again and again: what the link points at is never touched.
TEST(TlPryx_OutputFolder, ALinkSwappedIntoALeftoverIsRemovedNotFollowed) {
  TempDir dir;
  const fs::path shared = dir / "shared", canary = dir / "canary";
  fs::create_directories(shared);
  constexpr int kFiles = 200;
  const auto fileName = [](int i) { return "Surface_" + std::to_string(i) + ".tif"; };
  fs::create_directories(canary);
  for (int i = 0; i < kFiles; ++i) WriteText(canary / fileName(i), "canary");
  const std::string gone = std::to_string(GonePid());
  for (int trial = 0; trial < 20; ++trial) {
    SCOPED_TRACE("trial " + std::to_string(trial));
    const fs::path leftover = shared / (".out.partial-" + gone + "-Swap" + std::to_string(10 + trial));
    const fs::path sub = leftover / "gen", away = leftover / "away";
    fs::create_directories(sub);
    for (int i = 0; i < kFiles; ++i) WriteText(sub / fileName(i), "left");
    MarkAsKilledRuns(leftover);
    std::atomic<bool> stop{false};
    std::thread swapper([&] {
      while (!stop.load()) {
        struct stat st {};
        if (::lstat(sub.c_str(), &st) != 0) {
          (void)!::rename(away.c_str(), sub.c_str()); // the folder back in its place, to be swapped again
        } else if (S_ISDIR(st.st_mode)) {
          if (::rename(sub.c_str(), away.c_str()) == 0) (void)!::symlink(canary.c_str(), sub.c_str());
        } else if (::unlink(sub.c_str()) == 0) {
          (void)!::rename(away.c_str(), sub.c_str());
        }
      }
    });
    std::ostringstream report;
    RemoveDeadTemporaries(shared, report);
    stop = true;
    swapper.join();
    int intact = 0;
    for (int i = 0; i < kFiles; ++i)
      intact += fs::exists(canary / fileName(i)) && ReadText(canary / fileName(i)) == "canary";
    ASSERT_EQ(intact, kFiles) << report.str();
    EXPECT_THAT(report.str(), HasSubstr("tlpryx: removing '" + leftover.string() + "'"));
    zApi::RemoveTree(leftover.string()); // what the swapper put back after the removal's last look
  }
}

// A run killed while it held its folder: the next clean removes the folder, whatever process id its
// name carries (its lock file, which nobody holds, tells).
TEST(TlPryx_OutputFolder, AKilledRunsFolderGoesOnTheNextClean) {
  TempDir dir;
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    TemporaryFolder folder = MakeTemporaryFolder(dir.Path(), "out", "partial");
    (void)!::write(ready[1], "x", 1);
    ::pause(); // until killed
    _exit(0);
  }
  ::close(ready[1]);
  char c = 0;
  ASSERT_EQ(::read(ready[0], &c, 1), 1);
  ::close(ready[0]);
  ASSERT_EQ(ListNames(dir.Path()).size(), 1u);
  RemoveDeadTemporaries(dir.Path(), std::cerr);
  EXPECT_EQ(ListNames(dir.Path()).size(), 1u) << "removed under its run";
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  RemoveDeadTemporaries(dir.Path(), std::cerr);
  EXPECT_TRUE(ListNames(dir.Path()).empty());
}

// A folder above the output folder that appears while the run goes (another run's, or made by the run's
// own tool) is used as it is; only the output folder itself, if it appeared, is judged as an existing
// one. Nothing hidden is left either way.
TEST(TlPryx_OutputFolder, FoldersMadeMeanwhileAboveTheOutputFolderAreUsed) {
  struct Case {
    std::string name;
    std::string target;
    std::vector<std::string> folders, files; // made after the run began
    std::string refusal;                     // "" when the outputs are published
  } cases[] = {
      {"parent", "results/run1", {"results/run2"}, {"results/run2/a.txt"}, ""},
      {"outermost of two", "a/b/out", {"a"}, {}, ""},
      {"both", "a/b/out", {"a/b"}, {"a/other.txt"}, ""},
      {"the output folder, empty", "a/b/out", {"a/b/out"}, {}, ""},
      {"the output folder, foreign", "a/b/out", {}, {"a/b/out/foreign.txt"}, "will not replace"},
      {"a file in a folder's place", "a/b/out", {}, {"a"}, "was made meanwhile, and is not a folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    std::string failure;
    {
      OutputFolder folder(dir / c.target);
      for (const std::string& made : c.folders) fs::create_directories(dir / made);
      for (const std::string& made : c.files) {
        fs::create_directories((dir / made).parent_path());
        WriteText(dir / made, "theirs");
      }
      try {
        Publish(folder, "ours");
      } catch (const HostError& error) {
        failure = error.what();
      }
    }
    if (c.refusal.empty()) {
      EXPECT_EQ(failure, "");
      EXPECT_EQ(ReadText(dir / c.target / "new.txt"), "ours");
    } else {
      EXPECT_THAT(failure, HasSubstr(c.refusal));
      EXPECT_FALSE(fs::exists(dir / c.target / "new.txt"));
    }
    for (const std::string& made : c.files) EXPECT_EQ(ReadText(dir / made), "theirs") << made;
    for (const std::string& name : Tree(dir.Path()))
      EXPECT_EQ(("/" + name).find("/."), std::string::npos) << "left behind: " << name;
  }
}

// Runs started together into new folders under one new parent: each publishes its outputs.
TEST(TlPryx_Command, RunsStartedTogetherShareANewParent) {
  TempDir jobs, dir;
  WriteText(jobs / "j.json", R"({"name": "j", "steps": [{"name": "gen", "tool": "ZykAppTestTool",
                                  "inputs": {"Input": {"kind": "empty", "count": 3}}}]})");
  constexpr int kRuns = 4;
  std::vector<pid_t> runs;
  for (int i = 0; i < kRuns; ++i)
    runs.push_back(StartTlpryx({"run", "--quiet", (jobs / "j.json").string(), "--out",
                                (dir / "results" / ("run" + std::to_string(i))).string()}));
  for (int i = 0; i < kRuns; ++i) {
    int status = 0;
    ASSERT_EQ(::waitpid(runs[i], &status, 0), runs[i]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run " << i << ": status " << status;
  }
  EXPECT_THAT(ListNames(dir / "results"), ElementsAre("run0", "run1", "run2", "run3"));
  for (int i = 0; i < kRuns; ++i)
    EXPECT_THAT(ListNames(dir / "results" / ("run" + std::to_string(i))), ElementsAre("gen", kRunManifestName));
}

// A run that removes what a killed run left says what it removes and why, even with --quiet.
TEST(TlPryx_Command, RemovingLeftoversIsSaid) {
  TempDir dir;
  WriteText(dir / "j.json", R"({"steps": [{"name": "gen", "tool": "ZykAppTestTool",
                                 "inputs": {"Input": {"kind": "empty", "count": 1}}}]})");
  const std::string gone = std::to_string(GonePid());
  const fs::path leftover = dir / (".out.partial-" + gone + "-aB3xYz");
  fs::create_directories(leftover / "gen");
  for (int i = 0; i < 5; ++i) WriteText(leftover / "gen" / ("Surface_" + std::to_string(i) + ".tif"), "x");
  MarkAsKilledRuns(leftover);
  const ProcessResult run = RunProgram(BinDir() / "tlpryx", {"run", "--quiet", (dir / "j.json").string(), "--out",
                                                             (dir / "out").string()});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  // One line: the folder (as the system spells its path) and what the judgement rests on.
  EXPECT_EQ(run.err.rfind("tlpryx: removing '", 0), 0u) << run.err;
  EXPECT_THAT(run.err, HasSubstr(leftover.filename().string() + "', left by run " + gone +
                                 ", which ended without finishing (nobody holds its lock)\n"));
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("j.json", "out"));
}

// A run of today beside a run of an earlier release, which holds no lock on its folders: the earlier
// run's folder stays while its process runs, and after it, until it is a day old (a process id that
// names nothing here proves nothing of a run in a container); the run says why it keeps it.
TEST(TlPryx_Command, AnEarlierReleasesRunKeepsItsFoldersWhileItRuns) {
  TempDir dir;
  WriteText(dir / "j.json", R"({"steps": [{"name": "gen", "tool": "ZykAppTestTool",
                                 "inputs": {"Input": {"kind": "empty", "count": 1}}}]})");
  int done[2];
  ASSERT_EQ(::pipe(done), 0);
  const pid_t earlier = ::fork(); // stands for the earlier release's run, writing its outputs
  ASSERT_GE(earlier, 0);
  if (earlier == 0) {
    ::close(done[1]);
    char c;
    while (::read(done[0], &c, 1) > 0) {
    }
    _exit(0);
  }
  ::close(done[0]);
  const std::string pid = std::to_string(earlier);
  const fs::path its = dir / (".out.partial-" + pid + "-aB3xYz");
  fs::create_directories(its / "gen");
  WriteText(its / "gen" / "Surface_0.tif", "being written");
  const auto run = [&] {
    return RunProgram(BinDir() / "tlpryx",
                      {"run", "--quiet", (dir / "j.json").string(), "--out", (dir / "out").string()});
  };
  // Made a moment ago: kept without a word, as a folder of this release's between its making and its hold.
  fs::last_write_time(its, fs::file_time_type::clock::now());
  ProcessResult next = run();
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.err, "");
  fs::last_write_time(its, fs::file_time_type::clock::now() - std::chrono::hours(1));
  next = run();
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(ReadText(its / "gen" / "Surface_0.tif"), "being written");
  EXPECT_EQ(next.err, "tlpryx: keeping '" + its.string() + "': no lock held, and process " + pid +
                          " runs on this host; kept until it is 24 hours old\n");
  ::close(done[1]);
  ASSERT_EQ(::waitpid(earlier, nullptr, 0), earlier);
  next = run();
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.err, "tlpryx: keeping '" + its.string() + "': no lock held, and no process " + pid +
                          " here, which proves nothing of a run in a container or on another host; kept until it "
                          "is 24 hours old\n");
  EXPECT_EQ(ReadText(its / "gen" / "Surface_0.tif"), "being written");
  // A day later, nothing shows that it may still be written: the next run removes it.
  fs::last_write_time(its, fs::file_time_type::clock::now() - std::chrono::hours(25));
  next = run();
  EXPECT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(next.err, "tlpryx: removing '" + its.string() + "', left by run " + pid +
                          ": no lock held, and unchanged for 24 hours\n");
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("j.json", "out"));
  EXPECT_THAT(ListNames(dir / "out"), ElementsAre("gen", kRunManifestName));
}

// A run in another PID namespace (a container's) writes beside a run that is publishing its outputs in
// the same parent folder. The publishing run's process id names nothing in the other namespace; its
// staging folder stays marked until it is in place, so the other run keeps it. The moment before the
// move into place is widened to seconds by a pause preloaded into the publishing run.
TEST(TlPryx_Command, ARunInAnotherPidNamespaceKeepsAPublishingRunsFolder) {
  const fs::path unshare = "/usr/bin/unshare", pause = BinDir() / "libTlPryxPublishPause.so";
  const std::vector<std::string> inNamespace{unshare.string(), "--user", "--map-root-user", "--pid", "--fork"};
  const auto namespaced = [&](std::vector<std::string> args) {
    args.insert(args.begin(), (BinDir() / "tlpryx").string());
    args.insert(args.begin(), inNamespace.begin() + 1, inNamespace.end());
    return RunProgram(unshare, args);
  };
  if (!fs::exists(unshare)) GTEST_SKIP() << "no unshare program here to make a PID namespace with";
  if (const ProcessResult probe = namespaced({"--help"}); probe.exitCode != 0)
    GTEST_SKIP() << "this machine makes no user and PID namespace for tlpryx (under emulation, or not allowed): "
                 << probe.err;
  ASSERT_TRUE(fs::exists(pause)) << pause;
  struct Case {
    std::string name, target;
    bool earlierOutputs;
  } cases[] = {{"replacing earlier outputs", "outA", true}, {"making the folder above", "new/outA", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path shared = dir / "shared", ready = dir / "ready", errA = dir / "a.err";
    WriteText(dir / "j.json", R"({"steps": [{"name": "gen", "tool": "ZykAppTestTool",
                                   "inputs": {"Input": {"kind": "empty", "count": 1}}}]})");
    fs::create_directories(shared);
    if (c.earlierOutputs) EarlierOutputs(shared / c.target);
    const std::string job = (dir / "j.json").string();
    const pid_t a = StartTlpryxWith({"run", "--quiet", job, "--out", (shared / c.target).string()},
                                    {"LD_PRELOAD=" + pause.string(), "TLPRYX_TEST_PUBLISH_PAUSE_MS=4000",
                                     "TLPRYX_TEST_PUBLISH_READY=" + ready.string()},
                                    errA);
    int status = 0;
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!fs::exists(ready) && ::waitpid(a, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(fs::exists(ready)) << "run A never came to publish: " << ReadText(errA);
    const ProcessResult b = namespaced({"run", "--quiet", job, "--out", (shared / "outB").string()});
    ASSERT_EQ(::waitpid(a, &status, 0), a);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run A: " << ReadText(errA);
    EXPECT_EQ(b.exitCode, 0) << b.err;
    EXPECT_THAT(b.err, Not(HasSubstr("removing"))) << b.err;
    EXPECT_THAT(ListNames(shared / c.target), ElementsAre("gen", kRunManifestName));
    EXPECT_THAT(ListNames(shared / "outB"), ElementsAre("gen", kRunManifestName));
    EXPECT_THAT(ListNames(shared), ElementsAre(c.earlierOutputs ? "outA" : "new", "outB"));
  }
}

// A run that looks at the parent folder just after another run of this release made its folder there,
// before that run holds it, says nothing of it (it is no earlier release's), and the other run goes on.
// The moment after the making is widened to seconds by a pause preloaded into the making run.
TEST(TlPryx_Command, AFolderJustMadeIsNoEarlierReleasesAndItsRunGoesOn) {
  const fs::path pause = BinDir() / "libTlPryxPublishPause.so";
  ASSERT_TRUE(fs::exists(pause)) << pause;
  TempDir dir;
  const fs::path shared = dir / "shared", ready = dir / "ready", errA = dir / "a.err";
  const std::string job = (dir / "j.json").string();
  WriteText(job, R"({"steps": [{"name": "gen", "tool": "ZykAppTestTool",
                     "inputs": {"Input": {"kind": "empty", "count": 1}}}]})");
  fs::create_directories(shared);
  const pid_t a = StartTlpryxWith({"run", "--quiet", job, "--out", (shared / "outA").string()},
                                  {"LD_PRELOAD=" + pause.string(), "TLPRYX_TEST_MAKE_PAUSE_MS=4000",
                                   "TLPRYX_TEST_PUBLISH_READY=" + ready.string()},
                                  errA);
  int status = 0;
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  while (!fs::exists(ready) && ::waitpid(a, &status, WNOHANG) == 0 && std::chrono::steady_clock::now() < giveUp)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(fs::exists(ready)) << "run A never made its folder: " << ReadText(errA);
  const ProcessResult b = RunProgram(BinDir() / "tlpryx", {"run", "--quiet", job, "--out", (shared / "outB").string()});
  ASSERT_EQ(::waitpid(a, &status, 0), a);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "run A: " << ReadText(errA);
  EXPECT_EQ(b.exitCode, 0) << b.err;
  EXPECT_EQ(b.err, "");
  EXPECT_THAT(ListNames(shared), ElementsAre("outA", "outB"));
  EXPECT_THAT(ListNames(shared / "outA"), ElementsAre("gen", kRunManifestName));
}

// Runs killed at random moments, with folders to make above the output folder and with earlier outputs
// to replace; the next run leaves only its outputs.
TEST(TlPryx_Command, KilledRunsLeaveNothingAfterTheNextRun) {
  TempDir jobs, dir;
  const std::string job = R"({"name": "j", "steps": [{"name": "gen", "tool": "ZykAppTestTool",
                                "inputs": {"Input": {"kind": "empty", "count": COUNT}}}]})";
  const auto writeJob = [&](const std::string& name, const std::string& count) {
    std::string text = job;
    text.replace(text.find("COUNT"), 5, count);
    WriteText(jobs / name, text);
    return (jobs / name).string();
  };
  const std::string longJob = writeJob("long.json", "1000000"), shortJob = writeJob("short.json", "1");
  const fs::path out = dir / "a" / "b" / "out";
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);

  const auto killDuringRun = [&] {
    const std::set<std::string> before = Tree(dir.Path());
    const pid_t pid = StartTlpryx({"run", "--quiet", longJob, "--out", out.string()});
    int status = 0;
    // The run has begun writing once a new name shows; then it is killed a moment later. (Waiting
    // gives up after a while, so that a run that writes nothing cannot hold the test.)
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (Tree(dir.Path()) == before && ::waitpid(pid, &status, WNOHANG) == 0 &&
           std::chrono::steady_clock::now() < giveUp)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 30000)(random)));
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
  };
  for (int round = 0; round < 2; ++round) killDuringRun(); // a/b are made by the run
  for (const std::string& name : Tree(dir.Path()))
    if (name.find(".making-") != std::string::npos)
      fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::minutes(1));
  ASSERT_EQ(RunProgram(BinDir() / "tlpryx", {"run", "--quiet", shortJob, "--out", out.string()}).exitCode, 0);
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("a"));
  for (int round = 0; round < 2; ++round) killDuringRun(); // "out" is replaced
  // A run killed between making its folder and holding it leaves a folder that is not judged while it
  // is young: the last run comes a minute later.
  for (const std::string& name : Tree(dir.Path()))
    if (name.find(".making-") != std::string::npos)
      fs::last_write_time(dir / name, fs::file_time_type::clock::now() - std::chrono::minutes(1));
  const ProcessResult last = RunProgram(BinDir() / "tlpryx", {"run", "--quiet", shortJob, "--out", out.string()});
  ASSERT_EQ(last.exitCode, 0) << last.err;
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("a"));
  EXPECT_THAT(ListNames(dir / "a"), ElementsAre("b"));
  EXPECT_THAT(ListNames(out.parent_path()), ElementsAre("out"));
  EXPECT_THAT(ListNames(out), ElementsAre("gen", kRunManifestName));
}

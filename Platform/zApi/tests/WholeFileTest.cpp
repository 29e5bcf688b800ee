#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sched.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <zApi/zLock.h>
#include <zApi/zWholeFile.h>
#include <zApiTest/TempDriveRoot.h>
#include <process/PosixProcess.h>

namespace {

namespace fs = std::filesystem;

class zApi_WholeFile : public testing::Test {
protected:
  std::string Folder() const { return drives.Root(); }
  std::vector<std::string> Entries(const std::string& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  zApiTest::TempDriveRoot drives;
};

TEST_F(zApi_WholeFile, UnfinishedFileIsHiddenAndNamedForItsTarget) {
  const std::string target = Folder() + "/x.dat";
  {
    std::ofstream(target) << "old";
    zApi::WholeFile file;
    ASSERT_EQ(file.Open(target), zOK);
    ASSERT_EQ(file.Write("new bytes", 9), zOK);
    const auto names = Entries(Folder());
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[0].rfind(".x.dat.unfinished-", 0), 0u) << names[0];
    EXPECT_EQ(Read(target), "old"); // nothing published yet
  } // destroyed without a commit
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"x.dat"});
  EXPECT_EQ(Read(target), "old");

  zApi::WholeFile file;
  ASSERT_EQ(file.Open(target), zOK);
  ASSERT_EQ(file.Write("new bytes", 9), zOK);
  ASSERT_EQ(file.Commit(), zOK);
  EXPECT_EQ(Read(target), "new bytes");
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{"x.dat"});
  EXPECT_EQ(file.Write("x", 1), zERROR_NOT_READY);
}

TEST_F(zApi_WholeFile, CommitWithoutReplacingRefusesAnExistingFile) {
  const std::string taken = Folder() + "/taken.sot";
  std::ofstream(taken) << "keep";
  zApi::WholeFile file;
  ASSERT_EQ(file.Open(Folder() + "/rec.sot"), zOK);
  ASSERT_EQ(file.Write("abc", 3), zOK);
  EXPECT_EQ(file.CommitAs(taken, false), zERROR_IO);
  EXPECT_EQ(file.Error(), EEXIST);
  EXPECT_EQ(Read(taken), "keep");
  // The bytes are still there to publish under another name.
  ASSERT_TRUE(file.IsPending());
  ASSERT_EQ(file.CommitAs(Folder() + "/taken_2.sot", false), zOK);
  EXPECT_FALSE(file.IsPending());
  EXPECT_EQ(Read(Folder() + "/taken_2.sot"), "abc");
  EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{"taken.sot", "taken_2.sot"}));
}

// Streamed in many writes, nothing of it visible under the target before the commit.
TEST_F(zApi_WholeFile, StreamedWritesArePublishedWhole) {
  const std::string target = Folder() + "/stream.bin";
  zApi::WholeFile file;
  ASSERT_EQ(file.Open(target), zOK);
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    const std::string piece = std::to_string(i) + ";";
    ASSERT_EQ(file.Write(piece.data(), piece.size()), zOK);
    expected += piece;
  }
  EXPECT_FALSE(fs::exists(target));
  EXPECT_EQ(fs::file_size(file.TemporaryPath()), expected.size());
  ASSERT_EQ(file.Commit(), zOK);
  EXPECT_EQ(Read(target), expected);
}

TEST_F(zApi_WholeFile, DiscardReportsAFailedCloseAndStillRemovesTheFile) {
  zApi::WholeFile file;
  ASSERT_EQ(file.Open(Folder() + "/x.dat"), zOK);
  ASSERT_EQ(file.Write("abc", 3), zOK);
  ASSERT_EQ(::close(file.Descriptor()), 0); // the writer's own close now fails
  EXPECT_NE(file.Discard(), zOK);
  EXPECT_EQ(file.Error(), EBADF);
  EXPECT_EQ(Entries(Folder()), std::vector<std::string>{});
  EXPECT_EQ(file.Discard(), zOK); // nothing left
}

TEST_F(zApi_WholeFile, OpenInAMissingFolderSaysWhy) {
  zApi::WholeFile file;
  EXPECT_EQ(file.Open(Folder() + "/no/such/x.dat"), zERROR_NOT_FOUND);
  EXPECT_EQ(file.Error(), ENOENT);
  EXPECT_FALSE(file.IsOpen());
}

TEST_F(zApi_WholeFile, ScratchFolderGoesWithItsContentButNotThroughLinks) {
  const std::string outside = Folder() + "/outside";
  fs::create_directories(outside);
  std::ofstream(outside + "/precious") << "x";
  std::string path;
  {
    zApi::ScratchFolder scratch(Folder(), "unpack-");
    ASSERT_TRUE(scratch.Created());
    path = scratch.Path();
    fs::create_directories(path + "/a/b/c");
    std::ofstream(path + "/a/b/c/f") << "x";
    std::ofstream(path + "/g") << "x";
    fs::create_directory_symlink(outside, path + "/a/link");
  }
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::exists(outside + "/precious"));
}

// A run killed by any of the three signals leaves neither its unfinished file nor its scratch folder,
// and still ends as the signal says.
TEST_F(zApi_WholeFile, SignalsRemoveUnfinishedFilesAndScratch) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    const std::string folder = Folder() + "/run" + std::to_string(signal);
    fs::create_directories(folder);
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      zApi::WholeFile file;
      zApi::ScratchFolder scratch(folder, "TlZykUtil-");
      if (file.Open(folder + "/big.dat") != zOK || file.Write("0123456789", 10) != zOK || !scratch.Created()) _exit(3);
      std::ofstream(scratch.Path() + "/member") << "x";
      if (::write(ready[1], "r", 1) != 1) _exit(4);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(Entries(folder).size(), 2u);
    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status));
    if (WIFSIGNALED(status)) {
      EXPECT_EQ(WTERMSIG(status), signal);
    }
    EXPECT_EQ(Entries(folder), std::vector<std::string>{});
  }
}

// A link is written through: the file it leads to gets the bytes, the link stays a link, also when
// the link is relative and when links lead to links.
TEST_F(zApi_WholeFile, ALinkIsWrittenThroughAndStays) {
  fs::create_directories(Folder() + "/real");
  std::ofstream(Folder() + "/real/c.dat") << "old";
  fs::create_symlink("real/c.dat", Folder() + "/first");
  fs::create_symlink(Folder() + "/first", Folder() + "/link.dat");
  zApi::WholeFile file;
  ASSERT_EQ(file.Open(Folder() + "/link.dat"), zOK);
  EXPECT_EQ(file.Target(), Folder() + "/real/c.dat");
  ASSERT_EQ(file.Write("new", 3), zOK);
  ASSERT_EQ(file.Commit(), zOK);
  EXPECT_TRUE(fs::is_symlink(Folder() + "/link.dat"));
  EXPECT_TRUE(fs::is_symlink(Folder() + "/first"));
  EXPECT_EQ(Read(Folder() + "/real/c.dat"), "new");
  EXPECT_EQ(Entries(Folder() + "/real"), std::vector<std::string>{"c.dat"});

  // A dangling link makes its file; a loop is refused.
  fs::create_symlink("real/made.dat", Folder() + "/dangling");
  ASSERT_EQ(file.Open(Folder() + "/dangling"), zOK);
  ASSERT_EQ(file.Commit(), zOK);
  EXPECT_TRUE(fs::is_symlink(Folder() + "/dangling"));
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(Folder() + "/real/made.dat")));
  fs::create_symlink("loop", Folder() + "/loop");
  EXPECT_NE(file.Open(Folder() + "/loop"), zOK);
  EXPECT_EQ(file.Error(), ELOOP);
}

// A replaced file keeps its mode, and its owner where this process may give files away.
TEST_F(zApi_WholeFile, AReplacedFileKeepsItsModeAndOwner) {
  const std::string target = Folder() + "/c.dat";
  std::ofstream(target) << "old";
  ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
  const bool privileged = ::geteuid() == 0;
  if (privileged) {
    ASSERT_EQ(::chown(target.c_str(), 4321, 4322), 0);
  }
  zApi::WholeFile file;
  ASSERT_EQ(file.Open(target), zOK);
  EXPECT_TRUE(file.ReplacesExisting());
  ASSERT_EQ(file.Write("new", 3), zOK);
  ASSERT_EQ(file.Commit(), zOK);
  struct stat st {};
  ASSERT_EQ(::stat(target.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (privileged) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
  EXPECT_EQ(Read(target), "new");

  // A new file is not one that replaces.
  ASSERT_EQ(file.Open(Folder() + "/new.dat"), zOK);
  EXPECT_FALSE(file.ReplacesExisting());
}

// What a killed writer left goes on the next clean-up: the files no writer holds and whose process
// is gone. A held file stays whatever process id its name carries (a writer in another PID namespace
// may carry any), and so does every other name. One nobody holds whose process runs here may be an
// earlier release's, which took no lock: it stays, and is said, until it is a day old.
TEST_F(zApi_WholeFile, StaleTemporariesOfGoneProcessesAreRemoved) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  const std::string gone = std::to_string(child);
  // A process that runs here and began before the files were written; this process holds what it writes.
  const std::string self = std::to_string(::getppid()), own = std::to_string(::getpid());
  const std::string folder = Folder();
  struct Case {
    std::string name;
    bool held;
    bool stays;
  } cases[] = {
      {".big.dll.unfinished-" + gone + "-1", false, false},
      {".a.unfinished-b.unfinished-" + gone + "-0", false, false},
      {".big.dll.unfinished-" + self + "-2", false, true}, // a running process's, which may hold none
      {".old.dll.unfinished-" + self + "-2", false, false}, // the same, but two days old
      {".own.dll.unfinished-" + own + "-2", false, false},  // this process's id, which it would hold
      {".big.dll.unfinished-" + gone + "-3", true, true},   // held by a writer its id does not name
      {".big.dll.unfinished-" + self + "-1", true, true},
      {".big.dll.unfinished-" + gone + "-x", false, true},
      {".big.dll.unfinished-" + gone, false, true},
      {"big.dll.unfinished-" + gone + "-1", false, true},
      {".unfinished-" + gone + "-1", false, true},
      {"plain.dat", false, true},
  };
  std::vector<zApi::HeldLock> holds;
  for (const Case& c : cases) {
    std::ofstream(folder + "/" + c.name) << "x";
    if (c.held) {
      ASSERT_EQ(holds.emplace_back().Hold(folder + "/" + c.name), zOK);
    }
  }
  fs::last_write_time(folder + "/.old.dll.unfinished-" + self + "-2",
                      fs::file_time_type::clock::now() - std::chrono::hours(48));
  fs::create_directory(folder + "/.dir.unfinished-" + gone + "-2");
  fs::create_symlink("plain.dat", folder + "/.link.unfinished-" + gone + "-3");
  ASSERT_EQ(::mkfifo((folder + "/.fifo.unfinished-" + gone + "-4").c_str(), 0600), 0);
  std::vector<zApi::LeftoverNote> notes;
  EXPECT_EQ(zApi::RemoveStaleTemporaries(folder, &notes), 4);
  for (const Case& c : cases) EXPECT_EQ(fs::exists(folder + "/" + c.name), c.stays) << c.name;
  std::vector<std::string> said;
  for (const zApi::LeftoverNote& note : notes)
    said.push_back(fs::path(note.path).filename().string() + (note.removed ? " removed, " : " kept, ") +
                   std::to_string(note.pid));
  std::sort(said.begin(), said.end());
  std::vector<std::string> expected{".a.unfinished-b.unfinished-" + gone + "-0 removed, " + gone,
                                    ".big.dll.unfinished-" + gone + "-1 removed, " + gone,
                                    ".big.dll.unfinished-" + self + "-2 kept, " + self,
                                    ".old.dll.unfinished-" + self + "-2 removed, " + self,
                                    ".own.dll.unfinished-" + own + "-2 removed, " + own};
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(said, expected);
  EXPECT_TRUE(fs::is_directory(folder + "/.dir.unfinished-" + gone + "-2"));
  EXPECT_TRUE(fs::is_symlink(folder + "/.link.unfinished-" + gone + "-3"));
  EXPECT_TRUE(fs::is_fifo(folder + "/.fifo.unfinished-" + gone + "-4"));
  EXPECT_EQ(zApi::TemporaryFileOwner(".x.unfinished-" + gone + "-7"), child);
  EXPECT_EQ(zApi::RemoveStaleTemporaries(folder + "/missing"), 0);
}

// Reads a line from `fd` (a pipe); "" at its end.
std::string ReadLine(int fd) {
  std::string line;
  char c = 0;
  while (::read(fd, &c, 1) == 1 && c != '\n') line += c;
  return line;
}

// A child that tells the parent a line, then stays until the parent lets it end (closes its pipe).
class TellingChild {
public:
  // The child's pid in the parent, 0 in the child, -1 when no child could be made.
  pid_t Fork() {
    if (::pipe(ready_) != 0 || ::pipe(done_) != 0) return -1;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready_[0]);
      ::close(done_[1]);
    } else if (pid_ > 0) {
      ::close(ready_[1]);
      ::close(done_[0]);
    }
    return pid_;
  }
  // In the child.
  bool Tell(const std::string& text) {
    const std::string line = text + "\n";
    return ::write(ready_[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
  }
  void WaitToEnd() {
    char c;
    while (::read(done_[0], &c, 1) > 0) {
    }
  }
  // In the parent.
  std::string Heard() {
    const std::string line = ReadLine(ready_[0]);
    ::close(ready_[0]);
    return line;
  }
  void LetEnd() { ::close(done_[1]); }

private:
  int ready_[2] = {-1, -1}, done_[2] = {-1, -1};
  pid_t pid_ = -1;
};

// A writer's hold and a lock file go with the process when it is killed (no handler runs), and not before.
TEST_F(zApi_WholeFile, LocksGoWithTheProcessThatHeldThem) {
  const std::string target = Folder() + "/x.dat", lockFile = Folder() + "/.x.dat.lock";
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    zApi::WholeFile file;
    zApi::HeldLock lock;
    if (lock.TryLockFile(lockFile) != zOK || file.Open(target) != zOK) _exit(1);
    const std::string line = file.TemporaryPath() + "\n";
    if (::write(ready[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) _exit(1);
    for (;;) ::pause();
  }
  ::close(ready[1]);
  const std::string temporary = ReadLine(ready[0]);
  ::close(ready[0]);
  ASSERT_FALSE(temporary.empty());
  zApi::HeldLock probe;
  EXPECT_EQ(probe.TryLockFile(lockFile), zERROR_UNAVAILABLE);
  EXPECT_NE(probe.Holder().find("process " + std::to_string(child)), std::string::npos) << probe.Holder();
  EXPECT_EQ(zApi::RemoveStaleTemporaries(Folder()), 0);
  EXPECT_TRUE(fs::exists(temporary));

  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(probe.TryLockFile(lockFile), zOK);
  EXPECT_EQ(zApi::RemoveStaleTemporaries(Folder()), 1);
  EXPECT_FALSE(fs::exists(temporary));
}

// A writer in another PID namespace (a container sharing the folder) carries a process id that names
// nobody here; its file stays while it writes. Where the machine does not let us make a namespace, the
// holds of the test above stand for it.
TEST_F(zApi_WholeFile, AWriterInAnotherPidNamespaceKeepsItsFile) {
  // An id that runs nowhere here; the writer gets it in its namespace, where ids are given in order.
  pid_t wanted = 2;
  while (wanted < 30000 && (::kill(wanted, 0) == 0 || errno != ESRCH)) ++wanted;
  ASSERT_LT(wanted, 30000);
  const std::string target = Folder() + "/x.dat";
  TellingChild writer;
  const pid_t child = writer.Fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::unshare(CLONE_NEWPID) != 0) {
      (void)writer.Tell("no namespace");
      _exit(0);
    }
    // The first child is 1 in the new namespace, and the namespace ends with it; the children it
    // makes count up from 2.
    const pid_t init = ::fork();
    if (init != 0) {
      ::waitpid(init, nullptr, 0);
      _exit(0);
    }
    for (;;) {
      const pid_t next = ::fork();
      if (next < 0) _exit(1);
      if (next == 0) {
        if (::getpid() != wanted) _exit(0);
        zApi::WholeFile file;
        if (file.Open(target) != zOK || !writer.Tell(file.TemporaryPath())) _exit(1);
        writer.WaitToEnd();
        _exit(0); // without publishing: the destructor does not run
      }
      ::waitpid(next, nullptr, 0);
      if (next >= wanted) _exit(0);
    }
  }
  const std::string temporary = writer.Heard();
  if (temporary == "no namespace") {
    writer.LetEnd();
    ::waitpid(child, nullptr, 0);
    GTEST_SKIP() << "this machine makes no PID namespace for us";
  }
  ASSERT_FALSE(temporary.empty());
  EXPECT_EQ(zApi::TemporaryFileOwner(fs::path(temporary).filename()), wanted);
  EXPECT_EQ(zApi::RemoveStaleTemporaries(Folder()), 0);
  EXPECT_TRUE(fs::exists(temporary)) << "removed under a running writer";
  writer.LetEnd();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_EQ(zApi::RemoveStaleTemporaries(Folder()), 1);
  EXPECT_FALSE(fs::exists(temporary));
}

// A writer of an earlier release, which took no lock, is writing beside a run of today: its file stays
// while it runs (and is said), and goes once it has ended.
TEST_F(zApi_WholeFile, AnEarlierReleasesWriterKeepsItsFileWhileItRuns) {
  TellingChild writer;
  const pid_t child = writer.Fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const std::string temporary = Folder() + "/.x.dat.unfinished-" + std::to_string(::getpid()) + "-0";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644); // and no lock
    if (fd < 0 || !writer.Tell(temporary)) _exit(1);
    writer.WaitToEnd();
    _exit(0);
  }
  const std::string temporary = writer.Heard();
  ASSERT_FALSE(temporary.empty());
  std::vector<zApi::LeftoverNote> notes;
  EXPECT_EQ(zApi::RemoveStaleTemporaries(Folder(), &notes), 0);
  EXPECT_TRUE(fs::exists(temporary)) << "removed under a running writer";
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].path, temporary);
  EXPECT_EQ(notes[0].pid, child);
  EXPECT_FALSE(notes[0].removed);
  writer.LetEnd();
  ASSERT_EQ(::waitpid(child, nullptr, 0), child);
  EXPECT_EQ(zApi::RemoveStaleTemporaries(Folder()), 1);
  EXPECT_FALSE(fs::exists(temporary));
}

// A folder is held by a lock file inside it (a share's lock wants a file open for writing, which a
// folder never is). The holder's release takes it away, so that a published folder holds nothing of
// it; an unmarked folder is taken over with nothing held, and a mark nobody holds is a dead run's.
TEST_F(zApi_WholeFile, AFolderIsHeldByALockFileInsideIt) {
  const std::string folder = Folder() + "/.out.partial-1-abcdef";
  fs::create_directory(folder);
  const std::string mark = folder + "/" + zApi::HeldLock::kFolderMark;
  zApi::HeldLock owner, other;
  ASSERT_EQ(owner.Hold(folder), zOK) << owner.Error();
  EXPECT_TRUE(fs::is_regular_file(mark));
  EXPECT_EQ(other.TakeOver(folder), zERROR_UNAVAILABLE);
  EXPECT_EQ(other.Hold(folder), zERROR_UNAVAILABLE);
  owner.Release();
  EXPECT_FALSE(fs::exists(mark));
  EXPECT_EQ(other.TakeOver(folder), zOK);
  EXPECT_FALSE(other.Held()) << "an unmarked folder was marked by a run that only looked";
  EXPECT_FALSE(fs::exists(mark));
  // A run killed while it held the folder leaves its mark, which nobody holds.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    zApi::HeldLock hold;
    _exit(hold.Hold(folder) == zOK ? 0 : 1); // no destructor runs: as a SIGKILL leaves it
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(fs::is_regular_file(mark));
  zApi::HeldLock judge;
  EXPECT_EQ(zApi::JudgeLeftover(folder, ::getpid(), judge), zApi::Leftover::Dead)
      << "a mark nobody holds is a dead run's, whatever process its name names";
  EXPECT_TRUE(judge.Held());
}

// A held folder moved into its place (published) stays held on the way, and its lock file goes from
// where it is when the hold ends. One abandoned keeps a lock file nobody holds: its run is gone.
TEST_F(zApi_WholeFile, AHoldFollowsItsFolderWhenItIsMoved) {
  const std::string staging = Folder() + "/.out.partial-1-abcdef", out = Folder() + "/out";
  fs::create_directory(staging);
  zApi::HeldLock owner, other;
  ASSERT_EQ(owner.Hold(staging), zOK) << owner.Error();
  ASSERT_EQ(::rename(staging.c_str(), out.c_str()), 0);
  EXPECT_EQ(other.TakeOver(out), zERROR_UNAVAILABLE) << "unheld once moved";
  owner.Release();
  EXPECT_EQ(Entries(out), std::vector<std::string>{}) << "the lock file stays in the published folder";
  ASSERT_EQ(owner.Hold(out), zOK);
  fs::remove(out + "/" + zApi::HeldLock::kFolderMark); // as a removal that got part of the way does
  owner.Abandon();
  zApi::HeldLock judge;
  EXPECT_EQ(zApi::JudgeLeftover(out, ::getpid(), judge), zApi::Leftover::Dead);
}

// A mark is held from the moment anyone can see it: a run that looks at a folder while its run holds
// it, again and again, never finds the mark unheld (the run then was called dead), and the run's hold
// is never refused because the other run looked.
TEST_F(zApi_WholeFile, AMarkIsNeverSeenUnheld) {
  const std::string folder = Folder() + "/.out.making-1-abcdef";
  fs::create_directory(folder);
  std::atomic<bool> stop{false};
  std::atomic<int> dead{0}, looks{0};
  std::thread judge([&] {
    while (!stop.load()) {
      zApi::HeldLock look;
      if (zApi::JudgeLeftover(folder, 1, look) == zApi::Leftover::Dead) ++dead;
      ++looks;
    }
  });
  int refused = 0;
  for (int i = 0; i < 20000; ++i) {
    zApi::HeldLock owner;
    if (owner.Hold(folder) != zOK) ++refused;
  }
  while (looks.load() < 1000) std::this_thread::yield(); // the judge looked often enough meanwhile
  stop = true;
  judge.join();
  EXPECT_EQ(dead.load(), 0) << "a live holder was called dead";
  EXPECT_EQ(refused, 0) << "a hold was refused because another run looked";
}

// A folder without a mark is judged by its age alone: a moment old it may be a run's a moment after its
// making, and is not judged at all; older, it is kept (its run may be an earlier release's in a
// container, whose process id names nobody here) until it is older than the caller keeps such a folder.
TEST_F(zApi_WholeFile, AFolderWithoutAMarkIsJudgedByItsAgeAlone) {
  const pid_t child = ::fork();
  if (child == 0) _exit(0);
  ::waitpid(child, nullptr, 0);
  const std::string folder = Folder() + "/TlZykUtil-unpacking-" + std::to_string(child) + "-abcdef";
  fs::create_directory(folder);
  const auto aged = [&](std::chrono::seconds age) {
    fs::last_write_time(folder, fs::file_time_type::clock::now() - age);
  };
  struct Case {
    std::chrono::seconds age, kept;
    zApi::Leftover verdict;
  } cases[] = {
      {std::chrono::seconds(0), zApi::kUnheldKept, zApi::Leftover::Young},
      {std::chrono::seconds(0), std::chrono::seconds(30), zApi::Leftover::Young},
      {std::chrono::hours(1), zApi::kUnheldKept, zApi::Leftover::KeptUnmarked},
      {std::chrono::minutes(1), std::chrono::seconds(30), zApi::Leftover::Dead},
      {std::chrono::hours(25), zApi::kUnheldKept, zApi::Leftover::Dead},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.age.count()) + " s old, kept " + std::to_string(c.kept.count()) + " s");
    aged(c.age);
    zApi::HeldLock judge;
    EXPECT_EQ(zApi::JudgeLeftover(folder, child, judge, c.kept), c.verdict);
    EXPECT_FALSE(judge.Held()) << "a folder was marked by a run that only looked";
    EXPECT_FALSE(fs::exists(folder + "/" + zApi::HeldLock::kFolderMark));
  }
}

// Which process made a temporary that nobody holds: never this process (which holds what it makes), nor
// one started after the temporary was made (its process id reused, as Windows and Wine reuse them at
// once). One made after its process began may be that process's.
TEST_F(zApi_WholeFile, NoMakerIsThisProcessNorOneStartedAfterTheTemporary) {
  const std::string own = Folder() + "/.x.dat.unfinished-" + std::to_string(::getpid()) + "-0";
  std::ofstream(own) << "x";
  zApi::HeldLock judge;
  EXPECT_EQ(zApi::JudgeLeftover(own, ::getpid(), judge), zApi::Leftover::Dead);
  judge.Release();
  const std::string before = Folder() + "/made-before";
  std::ofstream(before) << "x";
  // Past the steps of the clocks that tell a process's start from a file's birth (2 s on FAT).
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  const pid_t later = ::fork();
  ASSERT_GE(later, 0);
  if (later == 0) {
    char c;
    ::close(go[1]);
    (void)!::read(go[0], &c, 1);
    _exit(0);
  }
  ::close(go[0]);
  const std::string reused = Folder() + "/.y.dat.unfinished-" + std::to_string(later) + "-0";
  ASSERT_EQ(::rename(before.c_str(), reused.c_str()), 0); // made before `later` began, named for it
  EXPECT_EQ(zApi::JudgeLeftover(reused, later, judge), zApi::Leftover::Dead);
  judge.Release();
  const std::string its = Folder() + "/.z.dat.unfinished-" + std::to_string(later) + "-0";
  std::ofstream(its) << "x";
  EXPECT_EQ(zApi::JudgeLeftover(its, later, judge), zApi::Leftover::KeptForItsProcess);
  ::close(go[1]);
  ::waitpid(later, nullptr, 0);
}

// A folder of another user's, named and marked as a killed run's: only looked at. Nothing in it is
// made or removed (its lock file stays for its owner), and it is never called dead, nor taken.
TEST_F(zApi_WholeFile, AnotherUsersFolderIsOnlyLookedAt) {
  if (::geteuid() != 0) GTEST_SKIP() << "a folder of another user's can be made here by root only";
  const std::string folder = Folder() + "/.out.partial-1-abcdef", mark = folder + "/" + zApi::HeldLock::kFolderMark;
  fs::create_directory(folder);
  std::ofstream(mark) << "";
  ASSERT_EQ(::chmod(Folder().c_str(), 0777), 0);
  ASSERT_EQ(::lchown(mark.c_str(), 65534, 65534), 0);
  ASSERT_EQ(::lchown(folder.c_str(), 65534, 65534), 0);
  fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(1));
  {
    zApi::HeldLock judge;
    EXPECT_EQ(zApi::JudgeLeftover(folder, 1, judge), zApi::Leftover::Foreign);
    EXPECT_FALSE(judge.Held());
  }
  EXPECT_TRUE(fs::exists(mark)) << "another user's lock file was removed";
  // Held by its owner's run: live.
  const int held = ::open(mark.c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  {
    zApi::HeldLock judge;
    EXPECT_EQ(zApi::JudgeLeftover(folder, 1, judge), zApi::Leftover::Held);
  }
  ::close(held);
  EXPECT_TRUE(fs::exists(mark));
  // A moment old: not looked at further.
  fs::last_write_time(folder, fs::file_time_type::clock::now());
  zApi::HeldLock judge;
  EXPECT_EQ(zApi::JudgeLeftover(folder, 1, judge), zApi::Leftover::Young);
}

// A folder judged dead is taken under a name of the judge's before anything in it goes: held there, and
// only the folder judged. One that moved meanwhile is not followed; one put in its place is given back.
TEST_F(zApi_WholeFile, AFolderJudgedDeadIsTakenUnderANameOfTheJudges) {
  const std::string folder = Folder() + "/.out.partial-1-abcdef", stem = Folder() + "/.out.old-2-";
  const auto killed = [&] {
    fs::create_directories(folder + "/gen");
    std::ofstream(folder + "/gen/a.txt") << "left";
    std::ofstream(folder + "/" + zApi::HeldLock::kFolderMark) << "";
  };
  killed();
  zApi::HeldLock judge;
  ASSERT_EQ(zApi::JudgeLeftover(folder, 1, judge), zApi::Leftover::Dead);
  const std::string claimed = zApi::ClaimLeftover(folder, stem, judge);
  ASSERT_EQ(claimed.substr(0, stem.size()), stem);
  EXPECT_EQ(claimed.size(), stem.size() + 6);
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_EQ(Read(claimed + "/gen/a.txt"), "left");
  zApi::HeldLock other;
  EXPECT_EQ(zApi::JudgeLeftover(claimed, 2, other), zApi::Leftover::Held) << "taken, but not held there";
  judge.Release();
  fs::remove_all(claimed);

  // Moved away meanwhile (another run took it): not followed.
  killed();
  ASSERT_EQ(zApi::JudgeLeftover(folder, 1, judge), zApi::Leftover::Dead);
  const std::string away = Folder() + "/away";
  ASSERT_EQ(::rename(folder.c_str(), away.c_str()), 0);
  errno = 0;
  EXPECT_EQ(zApi::ClaimLeftover(folder, stem, judge), "");
  EXPECT_EQ(errno, ENOENT);
  // And another folder put in its place meanwhile goes back where it was.
  fs::create_directory(folder);
  std::ofstream(folder + "/theirs.txt") << "theirs";
  EXPECT_EQ(zApi::ClaimLeftover(folder, stem, judge), "");
  EXPECT_EQ(Read(folder + "/theirs.txt"), "theirs");
  judge.Release();
  EXPECT_EQ(Entries(Folder()), (std::vector<std::string>{".out.partial-1-abcdef", "away"}));

  // A folder without a mark, judged dead by its age, is marked by the judge before it is moved.
  fs::remove_all(folder);
  fs::create_directory(folder);
  fs::last_write_time(folder, fs::file_time_type::clock::now() - std::chrono::hours(25));
  ASSERT_EQ(zApi::JudgeLeftover(folder, 1, judge), zApi::Leftover::Dead);
  EXPECT_FALSE(judge.Held());
  const std::string unmarked = zApi::ClaimLeftover(folder, stem, judge);
  ASSERT_FALSE(unmarked.empty());
  EXPECT_TRUE(judge.Holds(unmarked));
}

// RemoveOwnFolder counts what it removes, the folder last, and removes no folder another user owns.
TEST_F(zApi_WholeFile, AnOwnFolderIsRemovedAndCounted) {
  const std::string folder = Folder() + "/left";
  fs::create_directories(folder + "/a/b");
  std::ofstream(folder + "/a/b/f") << "x";
  std::ofstream(folder + "/g") << "x";
  fs::create_directory_symlink(Folder(), folder + "/link");
  std::vector<unsigned long> counts;
  const auto count = [](void* context, unsigned long removed) {
    static_cast<std::vector<unsigned long>*>(context)->push_back(removed);
  };
  ASSERT_TRUE(zApi::RemoveOwnFolder(folder, count, &counts));
  EXPECT_EQ(counts, (std::vector<unsigned long>{1, 2, 3, 4, 5, 6}));
  EXPECT_FALSE(fs::exists(folder));
  fs::create_directory_symlink(Folder(), folder);
  EXPECT_FALSE(zApi::RemoveOwnFolder(folder));
  EXPECT_EQ(errno, ENOTDIR) << "a link is nobody's leftover folder";
  fs::remove(folder);
  if (::geteuid() != 0) return; // another user's folder can be made by root only
  fs::create_directory(folder);
  ASSERT_EQ(::chown(folder.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(zApi::RemoveOwnFolder(folder));
  EXPECT_EQ(errno, EPERM);
  EXPECT_TRUE(fs::is_directory(folder));
}

// The access modes of this process's descriptors open on `path`; "dir" for a folder's.
std::vector<std::string> OpenModes(const std::string& path) {
  std::vector<std::string> modes;
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    if (fs::read_symlink(entry.path(), error) != fs::path(path)) continue;
    std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
    std::string key;
    unsigned long flags = 0;
    while (info >> key && key != "flags:") {
    }
    info >> std::oct >> flags;
    modes.push_back((flags & O_DIRECTORY) ? "dir" : (flags & O_ACCMODE) == O_RDWR ? "rw" : (flags & O_ACCMODE) == O_WRONLY ? "w" : "r");
  }
  std::sort(modes.begin(), modes.end());
  return modes;
}

// What a network share needs of a lock, seen on this machine's own descriptors: NFS locks only files
// open for writing, and SMB keeps other descriptors' writes off a locked file. Every lock is held on a
// descriptor open for writing, none on a folder, and a writer's temporary through the descriptor it
// writes with.
TEST_F(zApi_WholeFile, LocksAreHeldOnDescriptorsOpenForWriting) {
  const std::string file = Folder() + "/held.dat", folder = Folder() + "/held", lockFile = Folder() + "/.x.lock";
  std::ofstream(file) << "x";
  fs::create_directory(folder);
  {
    zApi::HeldLock held, inside, lock;
    ASSERT_EQ(held.Hold(file), zOK);
    ASSERT_EQ(inside.Hold(folder), zOK);
    ASSERT_EQ(lock.TryLockFile(lockFile, Folder()), zOK);
    EXPECT_EQ(OpenModes(file), std::vector<std::string>{"rw"});
    // Open read-only, unlocked, only so that its lock file is found wherever the folder is moved.
    // (Under emulation the system reports the host's flags, in which O_DIRECTORY is another bit.)
    const std::vector<std::string> modes = OpenModes(folder);
    ASSERT_EQ(modes.size(), 1u);
    EXPECT_TRUE(modes[0] == "dir" || modes[0] == "r") << modes[0];
    const int probe = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(probe, 0);
    EXPECT_EQ(::flock(probe, LOCK_EX | LOCK_NB), 0) << "a lock is held on the folder itself";
    ::close(probe);
    EXPECT_EQ(OpenModes(folder + "/" + zApi::HeldLock::kFolderMark), std::vector<std::string>{"rw"});
    EXPECT_EQ(OpenModes(lockFile), std::vector<std::string>{"rw"});
  }
  zApi::WholeFile writer;
  ASSERT_EQ(writer.Open(Folder() + "/out.dat"), zOK);
  // The writer's own descriptor holds the lock: taking it again through that descriptor succeeds, and
  // any other descriptor of the file is refused.
  EXPECT_EQ(::flock(writer.Descriptor(), LOCK_EX | LOCK_NB), 0) << "the writer writes past another's lock";
  const int other = ::open(writer.TemporaryPath().c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  ::close(other);
  ASSERT_EQ(writer.Write("abc", 3), zOK);
  ASSERT_EQ(writer.Commit(), zOK);
  EXPECT_EQ(Read(Folder() + "/out.dat"), "abc");
}

// A lock file lets in every user who may edit what it guards: made with that file's or folder's
// permissions (not the umask's), and taken read-only where it may only be read (one made by an
// earlier release with the umask's mode). Two users of one group share a group-writable folder.
TEST_F(zApi_WholeFile, ALockFileLetsInEveryUserWhoMayEditWhatItGuards) {
  if (!ZykTest::MaySwitchUsers()) GTEST_SKIP() << "only root can run a second user here";
  const std::string shared = Folder() + "/shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(Folder().c_str(), 0755), 0);
  ASSERT_EQ(::chown(shared.c_str(), ZykTest::kFirstUser, ZykTest::kSharedGroup), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 02775), 0);
  struct Context {
    std::string lock, guarded;
  };
  const auto takeAndHold = [](void* raw) {
    const auto* c = static_cast<const Context*>(raw);
    zApi::HeldLock lock;
    return lock.TryLockFile(c->lock, c->guarded) == zOK ? 0 : 10 + lock.Error() % 100;
  };
  // The first user's lock file beside a file of the group, and inside the group's folder.
  std::ofstream(shared + "/fw.dat") << "x";
  ASSERT_EQ(::chown((shared + "/fw.dat").c_str(), ZykTest::kFirstUser, ZykTest::kSharedGroup), 0);
  ASSERT_EQ(::chmod((shared + "/fw.dat").c_str(), 0664), 0);
  Context file{shared + "/.fw.dat.lock", shared + "/fw.dat"}, folder{shared + "/.list.lock", shared};
  for (Context* c : {&file, &folder}) {
    SCOPED_TRACE(c->lock);
    EXPECT_EQ(ZykTest::RunAsUser(ZykTest::kFirstUser, ZykTest::kSharedGroup, takeAndHold, c), 0);
    struct stat st {};
    ASSERT_EQ(::stat(c->lock.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0664u);
    EXPECT_EQ(st.st_gid, ZykTest::kSharedGroup);
    EXPECT_EQ(ZykTest::RunAsUser(ZykTest::kSecondUser, ZykTest::kSharedGroup, takeAndHold, c), 0)
        << "the second user is locked out";
  }
  // One the second user may only read, as an earlier release left it.
  ASSERT_EQ(::chmod(file.lock.c_str(), 0644), 0);
  EXPECT_EQ(ZykTest::RunAsUser(ZykTest::kSecondUser, ZykTest::kSharedGroup, takeAndHold, &file), 0);
  // Read-only, it still keeps two runs apart.
  const auto holdWhileOtherTries = [](void* raw) {
    const auto* c = static_cast<const Context*>(raw);
    zApi::HeldLock first, second;
    if (first.TryLockFile(c->lock, c->guarded) != zOK) return 1;
    return second.TryLockFile(c->lock, c->guarded) == zERROR_UNAVAILABLE ? 0 : 2;
  };
  EXPECT_EQ(ZykTest::RunAsUser(ZykTest::kSecondUser, ZykTest::kSharedGroup, holdWhileOtherTries, &file), 0);
}

// Only a regular file is replaced: a FIFO, a socket or a folder in the target's place is refused before
// anything is written, also behind a link, and stays as it was.
TEST_F(zApi_WholeFile, WhatIsNoRegularFileIsNotReplaced) {
  const std::string folder = Folder();
  ASSERT_EQ(::mkfifo((folder + "/fifo").c_str(), 0600), 0);
  fs::create_directory(folder + "/dir");
  fs::create_symlink("fifo", folder + "/link");
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string socketPath = folder + "/sock";
  ASSERT_LT(socketPath.size(), sizeof address.sun_path);
  socketPath.copy(address.sun_path, socketPath.size());
  ASSERT_EQ(::bind(sock, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  struct Case {
    std::string name;
    zStatus status;
    int error;
    bool (*kind)(const fs::path&);
  } cases[] = {
      {"fifo", zERROR_TYPE, EINVAL, [](const fs::path& p) { return fs::is_fifo(p); }},
      {"link", zERROR_TYPE, EINVAL, [](const fs::path& p) { return fs::is_symlink(p); }},
      {"sock", zERROR_TYPE, EINVAL, [](const fs::path& p) { return fs::is_socket(p); }},
      {"dir", zERROR_IO, EISDIR, [](const fs::path& p) { return fs::is_directory(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zApi::WholeFile file;
    EXPECT_EQ(file.Open(folder + "/" + c.name), c.status);
    EXPECT_EQ(file.Error(), c.error);
    EXPECT_FALSE(file.IsPending());
    EXPECT_TRUE(c.kind(folder + "/" + c.name));
  }
  {
    // One that turned into a FIFO after the writer opened it is refused at the publishing.
    zApi::WholeFile late;
    ASSERT_EQ(late.Open(folder + "/late"), zOK);
    ASSERT_EQ(late.Write("x", 1), zOK);
    ASSERT_EQ(::mkfifo((folder + "/late").c_str(), 0600), 0);
    EXPECT_EQ(late.Commit(), zERROR_TYPE);
    EXPECT_TRUE(fs::is_fifo(folder + "/late"));
  }
  ::close(sock);
  EXPECT_EQ(Entries(folder), (std::vector<std::string>{"dir", "fifo", "late", "link", "sock"}));
}

} // namespace

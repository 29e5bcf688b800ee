// Two runs side by side in one folder, one of them stopped at each moment of its making, holding,
// publishing, judging, claiming and removing while the other runs whole (a preloaded pause,
// libTlPryxPublishPause.so): same or different output folders, a new parent or an existing one, either
// run in another PID namespace. Every finished run's outputs stay whole, no live run is called dead,
// and nothing is said but the removal of the killed run's folder planted there.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <iostream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <host/HostTestSupport.h>
#include <process/PosixProcess.h>
#include <zApi/zLock.h>
#include "JobFile.h"
#include "OutputFolder.h"

extern char** environ;

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;
using ::testing::ElementsAre;

namespace {

const fs::path kUnshareProgram = "/usr/bin/unshare";

// Whether this machine makes a user and PID namespace for tlpryx (not under emulation, nor where it is
// not allowed).
bool PidNamespacesWork() {
  static const bool work = [] {
    if (!fs::exists(kUnshareProgram)) return false;
    return RunProgram(kUnshareProgram, {"--user", "--map-root-user", "--pid", "--fork", (BinDir() / "tlpryx").string(),
                                 "--help"})
               .exitCode == 0;
  }();
  return work;
}

// A tlpryx run started in the background, stopped at `moment` ("" for none) until Go(); its error
// stream goes to a file.
class Runner {
public:
  Runner(const fs::path& dir, const std::string& name, const std::vector<std::string>& args, const std::string& moment,
      const std::string& leftover, bool namespaced)
      : ready_(dir / (name + ".ready")), go_(dir / (name + ".go")), err_(dir / (name + ".err")) {
    std::vector<std::string> argv;
    if (namespaced) argv = {kUnshareProgram.string(), "--user", "--map-root-user", "--pid", "--fork"};
    argv.push_back("/usr/bin/env");
    if (!moment.empty()) {
      argv.push_back("LD_PRELOAD=" + (BinDir() / "libTlPryxPublishPause.so").string());
      argv.push_back("TLPRYX_TEST_PAUSE_AT=" + moment);
      argv.push_back("TLPRYX_TEST_PAUSE_LEFTOVER=" + leftover);
      argv.push_back("TLPRYX_TEST_PAUSE_READY=" + ready_.string());
      argv.push_back("TLPRYX_TEST_PAUSE_GO=" + go_.string());
    }
    argv.push_back((BinDir() / "tlpryx").string());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    for (std::string& s : argv) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int spawned = ::posix_spawn(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) throw std::runtime_error("cannot start " + argv[0]);
  }
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;
  ~Runner() {
    if (!ended_) {
      Go();
      Wait();
    }
  }

  // Waits until the run stops at its moment (true) or ends without coming to it (false).
  bool Stopped() {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    while (!fs::exists(ready_) && std::chrono::steady_clock::now() < giveUp) {
      if (!ended_ && ::waitpid(pid_, &status_, WNOHANG) == pid_) ended_ = true;
      if (ended_) return fs::exists(ready_);
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return fs::exists(ready_);
  }
  void Go() { WriteText(go_, ""); }
  // The exit status, 0 for success; -1 for a run ended by a signal.
  int Wait() {
    if (!ended_ && ::waitpid(pid_, &status_, 0) == pid_) ended_ = true;
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }
  // What the run said. Under emulation the host's loader, starting the emulator, meets the preload too
  // (a library of the other class) and says so: that line is the emulator's, not the run's.
  std::string Said() const {
    std::istringstream text(ReadText(err_));
    std::string said;
    for (std::string line; std::getline(text, line);)
      if (line.find("from LD_PRELOAD cannot be preloaded (wrong ELF class") == std::string::npos) said += line + "\n";
    return said;
  }

private:
  fs::path ready_, go_, err_;
  pid_t pid_ = 0;
  int status_ = 0;
  bool ended_ = false;
};

// The lines of `text`.
std::vector<std::string> ErrorLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The files the run manifest in `out` lists that are not there, or "no manifest"; "" when the folder
// holds a whole run's outputs.
std::string Missing(const fs::path& out) {
  if (!fs::exists(out / kRunManifestName)) return "no manifest";
  const Json manifest = Json::parse(ReadText(out / kRunManifestName), nullptr, false);
  std::string missing;
  size_t listed = 0;
  if (manifest.is_object() && manifest.contains("steps"))
    for (const Json& step : manifest["steps"])
      for (const Json& file : step["files"]) {
        ++listed;
        if (!fs::is_regular_file(out / file.get<std::string>())) missing += file.get<std::string>() + " ";
      }
  return listed == 0 ? "nothing listed" : missing;
}

struct SharedCase {
  bool sameOut, newParent;
  int namespaced; // 0: neither run, 1: the stopped run, 2: the other
};

std::string DescribeCase(const std::string& moment, const SharedCase& v) {
  return moment + (v.sameOut ? ", same --out" : ", different --out") + (v.newParent ? ", new parent" : ", existing parent") +
         (v.namespaced == 0 ? "" : v.namespaced == 1 ? ", stopped run in a PID namespace" : ", other run in a PID namespace");
}

// The shared output parent below `dir`, and a job of two input sets beside it: its path.
std::string SharedParentAndJob(const fs::path& dir) {
  fs::create_directories(dir / "shared");
  const std::string job = (dir / "j.json").string();
  WriteText(job, R"({"steps": [{"name": "gen", "tool": "ZykAppTestTool",
                     "inputs": {"Input": {"kind": "empty", "count": 2}}}]})");
  return job;
}

// One case of the matrix: run A stopped at `moment`, run B whole meanwhile, then A goes on.
void RunSharedCase(const std::string& moment, const SharedCase& v) {
  TempDir dir;
  const fs::path shared = dir / "shared";
  const std::string job = SharedParentAndJob(dir.Path());
  // A killed run's folder, which one of the two removes (and says so).
  const std::string gone = std::to_string(ZykTest::GonePid());
  const std::string leftoverName = ".outL.partial-" + gone + "-Dead01";
  const fs::path leftover = shared / leftoverName;
  fs::create_directories(leftover / "gen");
  WriteText(leftover / "gen" / "Surface_0.tif", "left");
  WriteText(leftover / zApi::HeldLock::kFolderMark, "");
  const fs::path base = v.newParent ? shared / "new" : shared;
  const fs::path outA = base / "outA", outB = v.sameOut ? outA : base / "outB";
  Runner a(dir.Path(), "a", {"run", "--quiet", job, "--out", outA.string()}, moment, leftoverName, v.namespaced == 1);
  ASSERT_TRUE(a.Stopped()) << "run A never came to the moment: " << a.Said();
  Runner b(dir.Path(), "b", {"run", "--quiet", job, "--out", outB.string()}, "", "", v.namespaced == 2);
  const int exitB = b.Wait();
  a.Go();
  const int exitA = a.Wait();
  EXPECT_EQ(exitA, 0) << a.Said();
  EXPECT_EQ(exitB, 0) << b.Said();
  const std::string removal =
      "tlpryx: removing '" + leftover.string() + "', left by run " + gone + ", which ended without finishing (nobody holds its lock)";
  std::vector<std::string> said = ErrorLines(a.Said());
  for (const std::string& line : ErrorLines(b.Said())) said.push_back(line);
  EXPECT_THAT(said, ElementsAre(removal)) << "A: " << a.Said() << "B: " << b.Said();
  for (const fs::path& out : {outA, outB}) {
    EXPECT_THAT(ListNames(out), ElementsAre("gen", kRunManifestName)) << out;
    EXPECT_EQ(Missing(out), "") << out;
  }
  std::vector<std::string> expected;
  if (v.newParent) expected = {"new"};
  else if (v.sameOut) expected = {"outA"};
  else expected = {"outA", "outB"};
  EXPECT_EQ(ListNames(shared), expected) << "nothing hidden is left";
}

} // namespace

TEST(TlPryx_SharedFolder, EachMomentOfOneRunStoppedWhileAnotherRuns) {
  ASSERT_TRUE(fs::exists(BinDir() / "libTlPryxPublishPause.so"));
  const char* moments[] = {"make", "hold", "publish", "judge", "claim", "remove"};
  std::vector<SharedCase> variants;
  for (bool sameOut : {false, true})
    for (bool newParent : {false, true})
      for (int namespaced : {0, 1, 2}) variants.push_back({sameOut, newParent, namespaced});
  if (!PidNamespacesWork()) std::cerr << "no user and PID namespace here: the cases with one are left out\n";
  std::string table; // the matrix, for people: a line a case
  for (const char* moment : moments)
    for (const SharedCase& v : variants) {
      if (v.namespaced != 0 && !PidNamespacesWork()) continue;
      const std::string name = DescribeCase(moment, v);
      SCOPED_TRACE(name);
      const int before = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count();
      RunSharedCase(moment, v);
      const bool failed = ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count() > before;
      table += (failed ? "FAILED  " : "ok      ") + name + "\n";
    }
  std::cout << table;
}

// The moment the issue of removals in place showed: a run removing another's folder just made, stopped
// between opening it and emptying it, while its maker holds it, fills it and publishes it. Nothing young
// is judged, and nothing is removed where it was judged: the published outputs stay whole.
TEST(TlPryx_SharedFolder, ARemovalNeverEmptiesAFolderItsRunPublished) {
  for (int namespaced : {0, 2}) {
    if (namespaced != 0 && !PidNamespacesWork()) continue;
    SCOPED_TRACE(namespaced ? "the remover in a PID namespace" : "both in one namespace");
    TempDir dir;
    const fs::path shared = dir / "shared";
    const std::string job = SharedParentAndJob(dir.Path());
    Runner a(dir.Path(), "a", {"run", "--quiet", job, "--out", (shared / "outA").string()}, "make", "", false);
    ASSERT_TRUE(a.Stopped()) << a.Said();
    Runner b(dir.Path(), "b", {"run", "--quiet", job, "--out", (shared / "outB").string()}, "remove", "", namespaced == 2);
    const bool bStopped = b.Stopped(); // only where it removes A's folder
    a.Go();
    EXPECT_EQ(a.Wait(), 0) << a.Said();
    b.Go();
    EXPECT_EQ(b.Wait(), 0) << b.Said();
    EXPECT_FALSE(bStopped) << "run B removed a folder: " << b.Said();
    EXPECT_EQ(b.Said(), "");
    EXPECT_THAT(ListNames(shared / "outA"), ElementsAre("gen", kRunManifestName));
    EXPECT_EQ(Missing(shared / "outA"), "");
    EXPECT_THAT(ListNames(shared), ElementsAre("outA", "outB"));
  }
}

// Locks on temporaries and lock files, seen from two holders in one process (the system keeps them
// apart just as it keeps two processes apart); the same locks across processes, across PID namespaces
// and after a kill are in WholeFileTest.
#include <chrono>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <string>

#include <gtest/gtest.h>
#include <process/ProgramRun.h>
#include <zApi/zLock.h>
#include <zApi/zWholeFile.h>
#include <zApiTest/FileAge.h>

namespace {

namespace fs = std::filesystem;

std::string Utf8(const fs::path& path) {
  const std::u8string text = path.generic_u8string();
  return std::string(text.begin(), text.end());
}

class zApi_Lock : public testing::Test {
protected:
  void SetUp() override {
    folder_ = ZykTest::MakeTempFolder("zApiLockTest");
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder_, ec);
  }
  fs::path folder_;
};

TEST_F(zApi_Lock, AHeldFileOrFolderIsHeldOnceUntilReleased) {
  fs::create_directory(folder_ / "dir");
  std::ofstream(folder_ / "file") << "x";
  for (const char* name : {"dir", "file"}) {
    SCOPED_TRACE(name);
    const std::string path = Utf8(folder_ / name);
    zApi::HeldLock first, second;
    ASSERT_EQ(first.Hold(path), zOK) << first.Error();
    EXPECT_TRUE(first.Held());
    EXPECT_EQ(second.Hold(path), zERROR_UNAVAILABLE);
    EXPECT_FALSE(second.Held());
    // Its holder still uses it: writes into it, lists it.
    if (std::string(name) == "dir") {
      std::ofstream(folder_ / name / "inside") << "y";
      size_t listed = 0; // beside the lock file that holds it, where one does
      for (const auto& entry : fs::directory_iterator(folder_ / name))
        listed += entry.path().filename() != zApi::HeldLock::kFolderMark ? 1 : 0;
      EXPECT_EQ(listed, 1u);
    } else {
      std::ofstream(folder_ / name, std::ios::app) << "y";
      EXPECT_EQ(fs::file_size(folder_ / name), 2u);
    }
    zApi::HeldLock moved(std::move(first));
    EXPECT_EQ(second.Hold(path), zERROR_UNAVAILABLE) << "a moved lock is still held";
    moved.Release();
    EXPECT_EQ(second.Hold(path), zOK);
  }
  zApi::HeldLock none;
  EXPECT_EQ(none.Hold(Utf8(folder_ / "missing")), zERROR_NOT_FOUND);
  EXPECT_FALSE(none.Held());
}

TEST_F(zApi_Lock, ALockFileNamesItsHolderToThoseWhoWait) {
  const std::string path = Utf8(folder_ / ".target.lock");
  zApi::HeldLock first, second;
  ASSERT_EQ(first.TryLockFile(path), zOK) << first.Error();
  EXPECT_EQ(second.TryLockFile(path), zERROR_UNAVAILABLE);
  EXPECT_EQ(second.Holder(), zApi::LockOwnerText());
  EXPECT_NE(zApi::LockOwnerText().find("process "), std::string::npos) << zApi::LockOwnerText();
  first.Release();
  EXPECT_EQ(second.TryLockFile(path), zOK);
  EXPECT_TRUE(fs::is_regular_file(folder_ / ".target.lock")); // it stays, for the next run
  second.Release();
  EXPECT_EQ(second.TryLockFile(path), zOK) << "a lock file left by a run is taken again";

  // Only a regular file serves as one; a folder in its place is an error, not a lock held elsewhere.
  fs::create_directory(folder_ / "dir.lock");
  zApi::HeldLock folder;
  EXPECT_NE(folder.TryLockFile(Utf8(folder_ / "dir.lock")), zOK);
  EXPECT_NE(folder.TryLockFile(Utf8(folder_ / "dir.lock")), zERROR_UNAVAILABLE);
  EXPECT_FALSE(folder.Held());
}

} // namespace

// A folder of a killed run that nobody holds, named with this process's id (Wine gives the first program
// of a fresh wineserver the id its killed predecessor had): this process would hold a folder it made,
// so its id proves nothing. On Windows, where a folder is held by an open handle and bears no mark, the
// folder of a dead run is then dead; where a mark tells, a folder without one is kept by its age alone.
// A moment old, it is not judged at all.
TEST_F(zApi_Lock, AFolderNamedForThisProcessIsNotKeptForIt) {
  const fs::path folder = folder_ / ("TlZykUtil-unpacking-" + std::to_string(zApi::ProcessId()) + "-SmQNbA");
  fs::create_directory(folder);
  zApi::HeldLock judge;
  EXPECT_EQ(zApi::JudgeLeftover(Utf8(folder), zApi::ProcessId(), judge), zApi::Leftover::Young);
  EXPECT_FALSE(judge.Held());
  zApiTest::SetAge(folder, std::chrono::hours(1));
#ifdef _WIN32
  EXPECT_EQ(zApi::JudgeLeftover(Utf8(folder), zApi::ProcessId(), judge), zApi::Leftover::Dead);
  EXPECT_TRUE(judge.Held());
#else
  EXPECT_EQ(zApi::JudgeLeftover(Utf8(folder), zApi::ProcessId(), judge), zApi::Leftover::KeptUnmarked);
#endif
  judge.Release();
  // Held by its run: live, whatever its age.
  zApi::HeldLock run;
  ASSERT_EQ(run.Hold(Utf8(folder)), zOK);
  EXPECT_EQ(zApi::JudgeLeftover(Utf8(folder), zApi::ProcessId(), judge), zApi::Leftover::Held);
}

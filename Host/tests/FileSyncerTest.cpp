// The durable publish: every file handed to the syncer is synced (a file whose sync fails is found,
// wherever it falls in the batches) and closed, and a failed sync publishes nothing.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "AtomicFile.h"
#include "FileSyncer.h"
#include "HostError.h"
#include <host/HostTestSupport.h>
#include "OutputFolder.h"

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

bool IsOpen(int fd) { return ::fcntl(fd, F_GETFD) != -1 || errno != EBADF; }

// A descriptor that fsync refuses (EINVAL): the read end of a pipe, its write end closed.
int Unsyncable() {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) return -1;
  ::close(ends[1]);
  return ends[0];
}

int OpenFile(const fs::path& path) { return ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666); }

std::string FileName(size_t index) {
  std::string name = "f"; // appended: GCC 12 warns falsely on "literal" + std::string
  name += std::to_string(index);
  return name;
}

} // namespace

TEST(TlPryx_FileSyncer, EveryFileIsSyncedAndClosedWhereverItFallsInTheBatches) {
  struct Case {
    size_t threads, batch, files;
    size_t failing; // index of the file whose sync fails; `files` for none
  };
  const Case cases[] = {
      {4, 32, 7, 7},  {1, 1, 5, 5},   {2, 3, 10, 10}, // no failure: whole batches and a remainder
      {4, 32, 7, 6},  {2, 3, 10, 0},  {2, 3, 10, 4},  // the first, a middle one
      {2, 3, 10, 9},  {1, 1, 5, 4},   {3, 4, 8, 7},   // the last: in the remainder, or closing a batch
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.threads << " threads, batch " << c.batch << ", " << c.files
                                      << " files, failing " << c.failing);
    TempDir dir;
    std::vector<int> fds;
    std::string error;
    {
      FileSyncer syncer(c.threads, c.batch);
      try {
        for (size_t i = 0; i < c.files; ++i) {
          const fs::path path = dir / FileName(i);
          const int fd = i == c.failing ? Unsyncable() : OpenFile(path);
          ASSERT_GE(fd, 0);
          fds.push_back(fd);
          syncer.Add(fd, path);
        }
        syncer.Wait();
      } catch (const HostError& e) {
        error = e.what();
      }
      if (c.failing == c.files) {
        EXPECT_EQ(error, "");
      } else {
        EXPECT_THAT(error, HasSubstr(Quoted((dir / FileName(c.failing)).string()) + " to disk: Invalid argument"));
      }
    }
    for (int fd : fds) EXPECT_FALSE(IsOpen(fd)) << "descriptor " << fd << " left open";
  }
}

TEST(TlPryx_FileSyncer, AfterAFailedSyncAStagedFileIsRefusedAndRemoved) {
  TempDir dir;
  FileSyncer syncer(1, 1);
  syncer.Add(Unsyncable(), dir / "bad");
  EXPECT_THAT(HostErrorText([&] { syncer.Wait(); }), HasSubstr("cannot sync"));
  EXPECT_THAT(HostErrorText([&] { WriteFileStaged(dir / "late.txt", std::string_view("late"), &syncer); }),
              HasSubstr("cannot sync"));
  EXPECT_TRUE(ListNames(dir.Path()).empty());
}

TEST(TlPryx_OutputFolder, AFailedSyncPublishesNothingAndKeepsTheOldOutputs) {
  for (const bool earlierRun : {false, true}) {
    SCOPED_TRACE(earlierRun ? "replacing an earlier run's outputs" : "a new output folder");
    TempDir dir;
    const fs::path target = dir / "out";
    if (earlierRun) {
      OutputFolder folder(target);
      WriteFileStaged(folder.Staging() / kRunManifestName, std::string_view(R"({"steps": []})"), &folder.Syncer());
      folder.Commit();
    }
    {
      OutputFolder folder(target);
      fs::create_directory(folder.Staging() / "step");
      WriteFileStaged(folder.Staging() / "step" / "a.jsonl", std::string_view("{}\n"), &folder.Syncer());
      folder.Syncer().Add(Unsyncable(), folder.Staging() / "step" / "b.tif");
      EXPECT_THAT(HostErrorText([&] { folder.Commit(); }), HasSubstr("b.tif' to disk"));
    }
    EXPECT_THAT(ListNames(dir.Path()), earlierRun ? std::vector<std::string>{"out"} : std::vector<std::string>{});
    if (earlierRun) {
      EXPECT_THAT(ListNames(target), ElementsAre(kRunManifestName));
    }
  }
}

/*
 * Tests of FrameWriter, run against a temporary drive root, a fake clock and a captured log. Each
 * recording follows the order that StartRecording sets: CreateFolder checks the folder and may
 * turn recording off, CreateNewFile opens the file, Write streams frames, and then either Finish
 * renames the file to its final name with the elapsed milliseconds and logs it, or Remove deletes
 * it. Byte-exact checks pin down the file layout. Other cases cover naming and name collisions,
 * which files remain after each way of ending, cleanup after a signal or a failed close, and the
 * folder rules with their log lines.
 */
#include "FrameWriter.h"
#include <Tl/Exception.h>
#include <SotCodec/SotCodec.h>

#include <csignal>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>
#include <sys/wait.h>
#include <unistd.h>
#include <gtest/gtest.h>
#include <tl/TlTestSupport.h>
#include <zApiTest/FakeClock.h>
#include <zApiTest/TempDriveRoot.h>

#include "ProfileFixtures.h"

namespace fs = std::filesystem;

namespace {

using Nd::Tools::FrameWriter;
using namespace ProfileSortTesting;

// A platform-style path; drives.Native maps it to a real directory under the temporary root.
constexpr const char* kFolder = "C:/TlTools/ProfileSort";

// One message with intensities and one without; the Y offset and scale are not part of the file.
std::vector<Tl::Object> TwoMessageFrame() {
  std::vector<Tl::Object> frame;
  // The middle value of each triple (9.0 and 7.0) is the Y offset and Y scale, which the expected
  // bytes below leave out.
  frame.push_back(MakeProfileMessage(
      {258, -2, {1.5, 9.0, -2.0}, {0.25, 7.0, 0.5}, {{1, -1}, {-32768, -32768}}, {7, 255}}));
  frame.push_back(MakeProfileMessage({259, 30, {0, 0, 0}, {1.0, 0, 1.0}, {{2, 3}}, {}}));
  return frame;
}

const std::string kHeaderHex = "03" "02" "6400000000000000";
// Each message string is the exact record expected for one message, and a frame's records follow
// each other in message order.
const std::string kMessageWithIntensitiesHex =
    "0201000000000000" "feffffffffffffff"                   // time 258, encoder -2
    "000000000000f83f" "000000000000d03f"                   // offset X 1.5, scale X 0.25
    "00000000000000c0" "000000000000e03f"                   // offset Z -2, scale Z 0.5
    "0200000000000000" "0100ffff" "00800080"                // 2 points: (1, -1), null
    "0200000000000000" "07ff";                              // 2 intensities
const std::string kMessageWithoutIntensitiesHex =
    "0301000000000000" "1e00000000000000"                   // time 259, encoder 30
    "0000000000000000" "000000000000f03f"                   // offset X 0, scale X 1
    "0000000000000000" "000000000000f03f"                   // offset Z 0, scale Z 1
    "0100000000000000" "02000300"                           // 1 point: (2, 3)
    "0000000000000000";                                     // no intensities

// Formats t in local time in the same pattern the writer's file names are checked against, so that
// names the writer will choose can be created ahead of it.
std::string Stamp(std::time_t t) {
  std::tm local{};
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d-%H-%M-%S", &local);
  return text;
}

class FrameWriterTest : public ::testing::Test {
protected:
  fs::path Folder() const { return drives.Native(kFolder); }
  std::vector<std::string> Files() const { return ListFiles(Folder()); }
  // CreateFolder sets mode to 0 when the folder check fails, so the assertion stops the helper
  // before any file is opened. The last argument of CreateNewFile is the number of messages per
  // frame, which the read-back test finds in the header.
  void StartRecording(FrameWriter& writer, uint64_t rows = 100) {
    int32_t mode = 1;
    writer.CreateFolder(mode, kFolder);
    ASSERT_EQ(mode, 1);
    writer.CreateNewFile(kFolder, rows, 2);
  }
  // The file name of a platform path.
  static std::string Name(const std::string& path) { return fs::path(path).filename().string(); }

  zApiTest::TempDriveRoot drives;
  // The clock counts microseconds: advancing it by 1'234'568 gives "-1234.5680ms" in the finished
  // name.
  zApiTest::FakeClock clock{5'000'000};
  Tl::Testing::LogCapture log;
};

// Two identical frames must produce a single file holding the header followed by the frame's bytes
// twice, with nothing in between.
TEST_F(FrameWriterTest, SotBytesOfTwoFramesAreExactly) {
  FrameWriter writer;
  StartRecording(writer);
  const auto frame = TwoMessageFrame();
  writer.Write(frame);
  writer.Write(frame);
  writer.Finish();
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  const std::string frameHex = kMessageWithIntensitiesHex + kMessageWithoutIntensitiesHex;
  EXPECT_EQ(Hex(ReadBytes(Folder() / files[0])), kHeaderHex + frameHex + frameHex);
}

// RecordSize must agree with AppendRecord both with and without intensities. An intensity span
// shorter than the point count (2 against 3) is rejected with zERROR_PARAMETER.
TEST_F(FrameWriterTest, RecordSizeMatchesTheBytesWritten) {
  std::vector<uint8_t> bytes;
  const zPoint16s points[3] = {};
  const uint8_t intensities[3] = {};
  Nd::Tools::Sot::AppendRecord(bytes, {1, 2, 0, 1, 0, 1, points, intensities});
  EXPECT_EQ(bytes.size(), Nd::Tools::Sot::RecordSize(3, true));
  bytes.clear();
  Nd::Tools::Sot::AppendRecord(bytes, {1, 2, 0, 1, 0, 1, points, {}});
  EXPECT_EQ(bytes.size(), Nd::Tools::Sot::RecordSize(3, false));
  EXPECT_TL_THROW(Nd::Tools::Sot::AppendRecord(bytes, {1, 2, 0, 1, 0, 1, points, std::span(intensities, 2)}),
                  zERROR_PARAMETER, "");
}

// While a recording is open its path carries only the date and time. Finish drops ".sot", appends
// the elapsed time and ".sot", clears Path and logs exactly one user-info line that carries the
// final path.
TEST_F(FrameWriterTest, FileIsNamedWithDateTimeThenWithTheElapsedMilliseconds) {
  FrameWriter writer;
  StartRecording(writer);
  const std::string unfinished = writer.Path();
  EXPECT_TRUE(std::regex_match(unfinished, std::regex("C:/TlTools/ProfileSort/ProfileSort_Part-"
                                                      "\\d{4}-\\d{2}-\\d{2}-\\d{2}-\\d{2}-\\d{2}\\.sot")))
      << unfinished;
  clock.Set(5'000'000 + 1'234'568);
  writer.Finish();
  // The clock moved 1'234'568 µs past its start, and that shows up as 1234.5680 ms written with
  // four decimals.
  const std::string finished = unfinished.substr(0, unfinished.size() - 4) + "-1234.5680ms.sot";
  EXPECT_EQ(Files(), std::vector<std::string>{Name(finished)});
  EXPECT_EQ(writer.Path(), "");
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Records()[0].level, Tl::Logging::LevelUserInfo);
  EXPECT_EQ(log.Records()[0].function, "Profile Sort");
  EXPECT_EQ(log.Records()[0].text, "File has been saved to " + finished + ".");
}

TEST_F(FrameWriterTest, FinishedNameCarriesFourDecimalsOfMilliseconds) {
  struct Case {
    std::string path;
    double elapsed;
    int attempt;
    std::string expected;
  };
  // Elapsed time is rounded to four decimals (1234.56789 becomes 1234.5679). An attempt above 1
  // adds "_3" before the extension. The 240-character name would give a final path of 5 + 240 + 9
  // + 4 = 258 characters, so the result is empty.
  const std::vector<Case> cases = {
      {"C:/f/ProfileSort_Part-2024-01-02-03-04-05.sot", 1234.56789, 1,
       "C:/f/ProfileSort_Part-2024-01-02-03-04-05-1234.5679ms.sot"},
      {"C:/f/a.sot", 0.0, 1, "C:/f/a-0.0000ms.sot"},
      {"C:/f/a.sot", 2.5, 3, "C:/f/a-2.5000ms_3.sot"},
      {std::string("C:/f/").append(240, 'x').append(".sot"), 1.0, 1, ""}, // would pass 255 characters
  };
  for (const Case& c : cases) EXPECT_EQ(FrameWriter::FinishedName(c.path, c.elapsed, c.attempt), c.expected) << c.path;
}

// The translated text contains %d and %n, and both must appear literally: the path is only put in
// place of %s and the translation is never used as a format string.
TEST_F(FrameWriterTest, CatalogueTextOfTheSavedLineIsNotAFormat) {
  Tl::Testing::CatalogueFiller catalogue;
  catalogue.Add("nd", "sensor", "File has been saved to %s.", "%d%n Datei gespeichert: %s");
  FrameWriter writer;
  StartRecording(writer);
  // The clock is not advanced, so the elapsed time is 0 and the attempt takes its default.
  const std::string finished = FrameWriter::FinishedName(writer.Path(), 0.0);
  writer.Finish();
  EXPECT_EQ(log.Records().at(0).text, "%d%n Datei gespeichert: " + finished);
}

TEST_F(FrameWriterTest, WhichFilesRemain) {
  struct Case {
    const char* name;
    void (*run)(FrameWriter&, const std::vector<Tl::Object>&);
    size_t finished;   // files with their final name
    size_t unfinished; // files still named as created
  };
  // A file counts as finished when its name contains "ms". The "restart" case leaves the first
  // recording under its created name while the second one is finished.
  const std::vector<Case> cases = {
      {"finish", [](FrameWriter& w, const auto& f) { w.Write(f), w.Finish(); }, 1, 0},
      {"remove", [](FrameWriter& w, const auto& f) { w.Write(f), w.Remove(); }, 0, 0},
      {"stop mid-surface", [](FrameWriter& w, const auto&) { w.Remove(); }, 0, 0},
      {"finish then remove", [](FrameWriter& w, const auto&) { w.Finish(), w.Remove(); }, 1, 0},
      {"finish twice", [](FrameWriter& w, const auto&) { w.Finish(), w.Finish(); }, 1, 0},
      {"restart without remove",
       [](FrameWriter& w, const auto& f) { w.Write(f), w.CreateNewFile(kFolder, 100, 2), w.Finish(); }, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the folder keeps one case's files out of the next case's counts.
    fs::remove_all(Folder());
    {
      // The writer lives only inside this block, so anything its destructor does has happened
      // before the files are counted.
      FrameWriter writer;
      StartRecording(writer);
      c.run(writer, TwoMessageFrame());
    }
    size_t finished = 0, unfinished = 0;
    for (const std::string& name : Files()) (name.find("ms") != std::string::npos ? finished : unfinished) += 1;
    EXPECT_EQ(finished, c.finished);
    EXPECT_EQ(unfinished, c.unfinished);
  }
}

// After Finish the writer has no file of its own: Remove must not delete the finished recording, nor
// whatever else a later recording put under the old name.
TEST_F(FrameWriterTest, RemoveAfterFinishDeletesNothing) {
  FrameWriter writer;
  StartRecording(writer);
  // This is the visible name the writer reported, not the hidden file it wrote to.
  const fs::path oldName = Folder() / Name(writer.Path());
  writer.Finish();
  // Another file now sits under the old name. Remove must leave it in place, so the finished file
  // and this one both remain.
  std::ofstream(oldName) << "someone else's file";
  writer.Remove();
  EXPECT_TRUE(fs::exists(oldName));
  EXPECT_EQ(Files().size(), 2u);
}

TEST_F(FrameWriterTest, FailedRenameKeepsTheFileAndWarnsWithItsRealName) {
  // A folder name long enough that the final name (9 characters longer than the first) passes 255.
  const std::string folder = std::string(kFolder) + "/" + std::string(187, 'd');
  int32_t mode = 1;
  FrameWriter writer;
  writer.CreateFolder(mode, folder.c_str());
  writer.CreateNewFile(folder.c_str(), 100, 1);
  const std::string real = writer.Path();
  writer.Finish();
  EXPECT_EQ(ListFiles(drives.Native(folder)), std::vector<std::string>{Name(real)});
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.Records()[0].level, Tl::Logging::LevelUserWarning);
  EXPECT_NE(log.Records()[0].text.find("saved to " + real + "."), std::string::npos) << log.Records()[0].text;
  // Once a rename has failed, Remove still deletes nothing, because the file is no longer the
  // writer's.
  writer.Remove(); // the writer no longer owns it
  EXPECT_EQ(ListFiles(drives.Native(folder)).size(), 1u);
}

TEST_F(FrameWriterTest, RecordingsNamedInTheSameSecondDoNotOverwriteEachOther) {
  // Whatever second the writer names its file in, an earlier recording already has that name.
  fs::create_directories(Folder());
  const std::time_t now = std::time(nullptr);
  // Names for this second and the next two are all taken, so whichever second the writer stamps,
  // its first choice is already in use and it falls back to "_2".
  for (std::time_t t = now; t <= now + 2; ++t)
    std::ofstream(Folder() / ("ProfileSort_Part-" + Stamp(t) + ".sot")) << "earlier";
  FrameWriter writer;
  StartRecording(writer);
  EXPECT_TRUE(writer.Path().ends_with("_2.sot")) << writer.Path();
  // The final name is taken too.
  const std::string taken = FrameWriter::FinishedName(writer.Path(), 0.0);
  std::ofstream(Folder() / Name(taken)) << "earlier";
  const std::string recording = writer.Path();
  writer.Finish();
  // The plain final name is also taken, so Finish must use attempt 2.
  EXPECT_TRUE(fs::exists(Folder() / Name(FrameWriter::FinishedName(recording, 0.0, 2))));
  size_t earlier = 0;
  for (const std::string& name : Files()) {
    const auto bytes = ReadBytes(Folder() / name);
    if (std::string(bytes.begin(), bytes.end()) == "earlier") {
      ++earlier;
    } else {
      EXPECT_EQ(bytes.size(), Nd::Tools::Sot::kHeaderSize) << name;
    }
  }
  // Four files predate the recording: three stamped names and one final name. The fifth is the
  // recording, which holds only a header because no frame was written.
  EXPECT_EQ(earlier, 4u);
  EXPECT_EQ(Files().size(), 5u);
}

// Until it is finished a recording is one hidden file, and a recording abandoned in any way leaves
// nothing behind.
TEST_F(FrameWriterTest, UnfinishedRecordingIsHiddenAndAnAbandonedOneLeavesNoFile) {
  struct Case {
    const char* name;
    void (*end)(FrameWriter&); // null: the writer is destroyed
  };
  const std::vector<Case> cases = {
      {"destroyed mid-surface", nullptr},
      {"removed", [](FrameWriter& w) { w.Remove(); }},
      {"removed twice", [](FrameWriter& w) { w.Remove(), w.Remove(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(Folder());
    {
      FrameWriter writer;
      StartRecording(writer);
      writer.Write(TwoMessageFrame());
      const auto files = Files();
      ASSERT_EQ(files.size(), 1u);
      // The unfinished file is named "." + visible name + ".unfinished-" followed by anything;
      // rfind with position 0 tests only that prefix.
      std::string hidden(1, '.');
      hidden.append(Name(writer.Path())).append(".unfinished-");
      EXPECT_EQ(files[0].rfind(hidden, 0), 0u) << files[0];
      // When end is null, only the destructor at the close of the block ends the recording.
      if (c.end) c.end(writer);
    }
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
}

// Frames go to the disk as they come: the recording is never held whole in memory.
TEST_F(FrameWriterTest, FramesAreStreamedAndTheFinishedRecordingReadsBack) {
  FrameWriter writer;
  StartRecording(writer, 640);
  const auto frame = TwoMessageFrame();
  // The frame is one record with 2 points and intensities plus one record with 1 point and none.
  const size_t frameSize = Nd::Tools::Sot::RecordSize(2, true) + Nd::Tools::Sot::RecordSize(1, false);
  for (size_t written = 1; written <= 3; ++written) {
    writer.Write(frame);
    const auto files = Files();
    ASSERT_EQ(files.size(), 1u);
    // After every Write the file must already be the header plus all frames written so far, so
    // nothing is kept back in memory.
    EXPECT_EQ(fs::file_size(Folder() / files[0]), Nd::Tools::Sot::kHeaderSize + written * frameSize);
  }
  writer.Finish();
  const auto files = Files();
  ASSERT_EQ(files.size(), 1u);
  std::ifstream in(Folder() / files[0], std::ios::binary);
  Nd::Tools::Sot::Reader reader(in, fs::file_size(Folder() / files[0]));
  EXPECT_EQ(reader.FileHeader().version, Nd::Tools::Sot::kFormatVersion);
  EXPECT_EQ(reader.FileHeader().messagesPerFrame, 2u);
  // 640 is the row count given to StartRecording; the 2 messages per frame come from
  // CreateNewFile.
  EXPECT_EQ(reader.FileHeader().surfaceRows, 640u);
  std::vector<Nd::Tools::Sot::RecordData> read;
  size_t frames = 0;
  while (reader.NextFrame(read)) {
    ++frames;
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].time, 258u);
    EXPECT_EQ(read[0].encoder, -2);
    EXPECT_EQ(read[0].scaleZ, 0.5);
    ASSERT_EQ(read[0].points.size(), 2u);
    EXPECT_EQ(read[0].points[1].x, -32768);
    EXPECT_EQ(read[0].intensities, (std::vector<uint8_t>{7, 255}));
    EXPECT_EQ(read[1].time, 259u);
    EXPECT_TRUE(read[1].intensities.empty());
  }
  EXPECT_EQ(frames, 3u);
}

// A run killed by any of the signals a user or a service manager sends leaves no recording.
TEST_F(FrameWriterTest, KilledRunLeavesNoRecording) {
  for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(signal);
    fs::remove_all(Folder());
    // The pipe tells the parent when the child has written its frame, so the signal can only
    // arrive while a recording is open.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(ready[0]);
      FrameWriter writer;
      int32_t mode = 1;
      writer.CreateFolder(mode, kFolder);
      writer.CreateNewFile(kFolder, 100, 2);
      writer.Write(TwoMessageFrame());
      // If the pipe write fails, the child exits and the parent's read of one byte fails its
      // assertion.
      if (::write(ready[1], "r", 1) != 1) _exit(4);
      // The child waits here until the signal arrives.
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char byte = 0;
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(Files().size(), 1u);
    ASSERT_EQ(::kill(child, signal), 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The child must have ended through the signal itself and not through a normal exit, and still
    // no file may remain.
    EXPECT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(Files(), std::vector<std::string>{});
  }
}

// The descriptor of the writer's unfinished recording, found through /proc; -1 when there is none.
int RecordingDescriptor() {
  // Links that cannot be read are skipped. The first descriptor whose target name contains
  // ".unfinished-" is returned.
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    std::error_code error;
    const fs::path target = fs::read_symlink(entry.path(), error);
    if (!error && target.filename().string().find(".unfinished-") != std::string::npos)
      return std::stoi(entry.path().filename().string());
  }
  return -1;
}

TEST_F(FrameWriterTest, RemoveReportsAFailedCloseOnceTheRecordingIsGone) {
  FrameWriter writer;
  StartRecording(writer);
  writer.Write(TwoMessageFrame());
  const int descriptor = RecordingDescriptor();
  ASSERT_GE(descriptor, 0);
  // Closing the descriptor behind the writer's back makes its own later close fail with EBADF.
  ASSERT_EQ(::close(descriptor), 0); // the writer's close now fails
  try {
    // Remove must delete the file first and report the failed close afterwards, with its origin
    // and the EBADF text.
    writer.Remove();
    ADD_FAILURE() << "a failed close went unreported";
  } catch (const Tl::Exception& e) {
    EXPECT_NE(e.Status(), zOK);
    EXPECT_EQ(e.Origin(), "Nd::Tools::FrameWriter::Remove");
    EXPECT_NE(e.Text().find(std::strerror(EBADF)), std::string::npos) << e.Text();
  }
  EXPECT_EQ(Files(), std::vector<std::string>{});
  EXPECT_FALSE(writer.IsOpen());
  // The writer is already closed, so this second Remove has nothing to close and must not throw.
  writer.Remove(); // nothing left to report
}

TEST_F(FrameWriterTest, WritingWithoutFileOrWithAnotherMessageFails) {
  FrameWriter writer;
  // Writing before any file is open fails with zFAIL; a frame holding an empty object fails with
  // zERROR_PARAMETER.
  EXPECT_TL_THROW(writer.Write(TwoMessageFrame()), zFAIL, "");
  StartRecording(writer);
  std::vector<Tl::Object> frame;
  frame.emplace_back(); // no message
  EXPECT_TL_THROW(writer.Write(frame), zERROR_PARAMETER, "");
}

TEST_F(FrameWriterTest, FolderRules) {
  struct Case {
    const char* name;
    int32_t mode;
    std::string folder;
    int32_t modeAfter;
    const char* logged; // null: nothing
  };
  fs::create_directories(drives.Native("C:/"));
  // A regular file at C:/blocker makes it impossible to create any folder beneath it.
  std::ofstream(drives.Native("C:/blocker")) << "a file where a folder should be";
  ASSERT_TRUE(fs::is_regular_file(drives.Native("C:/blocker")));
  // With mode 1, a relative folder or one that cannot be made sets mode to 0 and logs one
  // user-info line. With mode 0 or 2, the folder is not checked at all.
  const std::vector<Case> cases = {
      {"relative folder refuses recording", 1, "ProfileSort", 0, "ProfileSort is an invalid folder path"},
      {"default folder is created", 1, kFolder, 1, nullptr},
      {"folder that cannot be made", 1, "C:/blocker/sub", 0, "Fail to create folder path C:/blocker/sub"},
      {"not recording: nothing checked", 0, "ProfileSort", 0, nullptr},
      {"replaying: nothing checked", 2, "ProfileSort", 2, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.Clear();
    FrameWriter writer;
    int32_t mode = c.mode;
    writer.CreateFolder(mode, c.folder.c_str());
    EXPECT_EQ(mode, c.modeAfter);
    if (c.logged) {
      ASSERT_EQ(log.Count(), 1u);
      EXPECT_EQ(log.Records()[0].text, c.logged);
      EXPECT_EQ(log.Records()[0].level, Tl::Logging::LevelUserInfo);
    } else {
      EXPECT_EQ(log.Count(), 0u);
    }
  }
  // The default folder exists afterwards because the "default folder is created" case made it.
  EXPECT_TRUE(fs::is_directory(Folder()));
}

TEST_F(FrameWriterTest, FailingLogLineOfTheFolderCheckThrowsItsStatus) {
  // Every log call now fails with -7, and CreateFolder must throw with that same status when it
  // logs a relative folder.
  log.FailAll(-7);
  FrameWriter writer;
  int32_t mode = 1;
  EXPECT_TL_THROW(writer.CreateFolder(mode, "relative"), -7, "");
}

} // namespace

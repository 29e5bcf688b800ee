// Set-ups of two runs at once on one trained-data folder: each run's engine reads the configuration
// its own set-up wrote, however the other run's set-ups fall.
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/wait.h>
#include <tesseract/baseapi.h>
#include <unistd.h>

#include "TessSetup.h"

namespace {

namespace fs = std::filesystem;
using namespace Nd::Tools;

// One run reads with a pattern, set up time and again; the other run's set-up writes the folder's
// files without one (an empty configuration) as often as it can meanwhile. The first run's engine
// must find its pattern's file named every time: the other's writing waits until the engine has read.
TEST(SurfaceOcr_SideBySide, EachRunsEngineReadsItsOwnConfiguration) {
  char pattern[] = "/tmp/ocr-side-by-side-XXXXXX";
  ASSERT_NE(::mkdtemp(pattern), nullptr);
  const fs::path root = pattern, folder = root / "tessdata";
  fs::create_directories(folder);
  fs::copy_file(SURFACE_OCR_ENG_MODEL, folder / "eng.traineddata");
  int reading[2];
  ASSERT_EQ(::pipe(reading), 0);
  constexpr int kSetUps = 25;

  const pid_t withPattern = ::fork();
  ASSERT_GE(withPattern, 0);
  if (withPattern == 0) {
    ::close(reading[0]);
    int misread = 0;
    for (int i = 0; i < kSetUps; ++i) {
      tesseract::TessBaseAPI engine;
      try {
        SetupTessApi(engine, PSM::SingleLine, LanguageMode::Alphanumeric, "", "", "\\d\\d\\d\\d", folder.string());
      } catch (...) {
        _exit(100);
      }
      std::string patterns;
      if (!engine.GetVariableAsString("user_patterns_file", &patterns) ||
          patterns != folder.string() + "/eng.user-patterns")
        ++misread;
    }
    _exit(misread); // the end of the pipe tells the other run to stop
  }
  ::close(reading[1]);
  const pid_t without = ::fork();
  ASSERT_GE(without, 0);
  if (without == 0) {
    ::fcntl(reading[0], F_SETFL, O_NONBLOCK);
    char c = 0;
    while (::read(reading[0], &c, 1) < 0 && errno == EAGAIN) {
      try {
        UpdateTessConfigFiles("", folder.string());
      } catch (...) {
        _exit(1);
      }
    }
    _exit(0);
  }
  ::close(reading[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(withPattern, &status, 0), withPattern);
  EXPECT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0) << "set-ups whose engine read the other run's configuration";
  ASSERT_EQ(::waitpid(without, &status, 0), without);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  fs::remove_all(root);
}

} // namespace

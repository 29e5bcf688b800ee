// Helpers of the host tests: built programs and libraries, temporary folders, running tlpryx.
#pragma once
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <process/ProgramRun.h>
#include <zApiTest/ScopedVariable.h>

#include "HostError.h"
#include "SurfaceImage.h"

namespace TlPryxTest {

// The folder of the built libraries and programs (ZYK_BIN_DIR, set by the test registration).
std::filesystem::path BinDir();
std::filesystem::path TestToolLibrary(); // libZykAppTestTool.so, ZykAppTestTool.dll
// Whether `library` is loaded in this process (without loading it).
bool IsLibraryLoaded(const std::filesystem::path& library);

// A fresh folder, removed with its contents at the end.
class TempDir {
public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();
  const std::filesystem::path& Path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

private:
  std::filesystem::path path_;
};

// Sets an environment variable while it lives.
using ScopedEnv = zApiTest::ScopedVariable;

// Runs a program with arguments (no shell) and extra environment entries; captures both streams.
using ProcessResult = ZykTest::ProgramRun;
using ZykTest::RunProgram;

void WriteText(const std::filesystem::path& file, const std::string& text);
std::string ReadText(const std::filesystem::path& file);
// `base` (UTF-8) with folder names below it, the last one cut so that the whole text is `length`
// characters: a path past the 260 (MAX_PATH) where Windows functions without long-path support stop.
// Nothing is made.
std::string LongPathBelow(const std::string& base, size_t length);

// The names in a folder, sorted (hidden ones included).
std::vector<std::string> ListNames(const std::filesystem::path& folder);

// A small surface with a slope, a null point and optional intensities.
TlPryx::SurfaceImage SampleSurface(uint32_t width, uint32_t length, bool withIntensity);

// The message of the HostError that `f` throws; a test failure (and "") when it throws none.
template <class F> std::string HostErrorText(F&& f) {
  try {
    std::forward<F>(f)();
  } catch (const TlPryx::HostError& e) {
    return e.what();
  }
  ADD_FAILURE() << "no HostError was thrown";
  return {};
}

} // namespace TlPryxTest

// The files a run's two output streams go to, in a folder of their own that goes with the object.
#pragma once
#include <filesystem>
#include <string>

#include <process/ProgramRun.h>

namespace ZykTest {

// A path as UTF-8 on every system, for messages (a narrow path on Windows is in the ANSI code page).
inline std::string Utf8(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

class Capture {
public:
  Capture() : folder_(MakeTempFolder("zykrun")), out(folder_ / "out"), err(folder_ / "err") {}
  ~Capture();
  Capture(const Capture&) = delete;
  Capture& operator=(const Capture&) = delete;

  // The run's result: its exit code and what it wrote to each stream.
  ProgramRun Result(int exitCode) const;

private:
  const std::filesystem::path folder_;

public:
  const std::filesystem::path out;
  const std::filesystem::path err;
};

} // namespace ZykTest

// The files a run's two output streams go to, in a folder of their own that goes with the object.
#pragma once
#include <filesystem>

#include <process/ProgramRun.h>

namespace ZykTest {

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

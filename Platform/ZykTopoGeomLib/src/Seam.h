// The engine's one test seam: every C entry point passes through Enter, which hands the call to a test
// program's recorder when there is one. The recorder (journal and injected statuses) lives in the test
// support (testsupport/topo), which exports it from the test program; the engine exports nothing for it.
#pragma once
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>
#include <zApi/zDefs.h>

extern "C" {

struct ZykTopoSeamCall {
  const char* name;    // the C function's name
  const char* text;    // its text argument, if it has one
  size_t textSize;
  const double* args;  // its numeric arguments in order, handles left out
  size_t argCount;
};

// Records the call and answers 1 with `*injected` set when the call is to fail with that status.
typedef int (*ZykTopoSeamEnterFn)(const ZykTopoSeamCall* call, zStatus* injected);
}

namespace ZykTopo::Seam {

// The test program's ZykTopoSeam_Enter, or null outside a test program. How it is found depends on the
// system's loader (SeamRecorder.cpp, win/SeamRecorderWin.cpp).
ZykTopoSeamEnterFn Recorder() noexcept;

inline std::optional<zStatus> Enter(const char* name, std::string_view text, const std::vector<double>& args) {
  const ZykTopoSeamEnterFn recorder = Recorder();
  if (recorder == nullptr) return std::nullopt;
  const ZykTopoSeamCall call{name, text.data(), text.size(), args.data(), args.size()};
  zStatus injected = zOK;
  if (recorder(&call, &injected) != 0) return injected;
  return std::nullopt;
}

} // namespace ZykTopo::Seam

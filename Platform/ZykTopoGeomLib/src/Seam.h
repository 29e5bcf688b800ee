// The engine's one test seam: every C entry point passes through Enter, which hands the call to a test
// program's recorder when there is one. The recorder (journal and injected statuses) lives in the test
// support (testsupport/topo); a program without it leaves the weak reference null, and the engine
// exports nothing for it.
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
__attribute__((weak, visibility("default"))) int ZykTopoSeam_Enter(const ZykTopoSeamCall* call,
                                                                   zStatus* injected);
}

namespace ZykTopo::Seam {

inline std::optional<zStatus> Enter(const char* name, std::string_view text, const std::vector<double>& args) {
  if (ZykTopoSeam_Enter == nullptr) return std::nullopt;
  const ZykTopoSeamCall call{name, text.data(), text.size(), args.data(), args.size()};
  zStatus injected = zOK;
  if (ZykTopoSeam_Enter(&call, &injected) != 0) return injected;
  return std::nullopt;
}

} // namespace ZykTopo::Seam

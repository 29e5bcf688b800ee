// Entry guards of the C interface: every exported body runs inside one of these, so that the call is
// journalled, an injected status is honoured and no exception leaves the engine.
#pragma once
#include <string_view>
#include <utility>
#include <vector>
#include "Model.h"
#include "Seam.h"

namespace ZykTopo {

template <class... A> std::vector<double> Args(A... a) {
  return {static_cast<double>(a)...};
}

// A setter or action: an injected status replaces the body; anything thrown answers 0.
template <class F> zStatus GuardStatus(const char* name, std::string_view text, std::vector<double> args,
                                       F&& body) noexcept {
  try {
    if (auto injected = Seam::Enter(name, text, args)) return *injected;
    return std::forward<F>(body)();
  } catch (...) {
    return zFAIL;
  }
}

// A getter or query: anything thrown answers `fallback`.
template <class R, class F> R GuardValue(const char* name, R fallback, std::vector<double> args,
                                         F&& body) noexcept {
  try {
    Seam::Enter(name, {}, args);
    return std::forward<F>(body)();
  } catch (...) {
    return fallback;
  }
}

inline bool InRange(int index, int count) { return index >= 0 && index < count; }

} // namespace ZykTopo

// The engine's one test seam: every C entry point passes through Enter, which records the call while
// the journal is on and answers a status injected for it. Test support drives it (testsupport/topo);
// the tools' headers do not declare it.
#pragma once
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include <zApi/zDefs.h>

namespace ZykTopo::Seam {

struct Call {
  std::string name;         // the C function's name
  std::vector<double> args; // its numeric arguments in order, handles left out
  std::string text;         // its text argument, if it has one
};

__attribute__((visibility("default"))) std::optional<zStatus> Enter(const char* name, std::string_view text,
                                                                    std::vector<double> args);

__attribute__((visibility("default"))) void SetJournaling(bool on);
__attribute__((visibility("default"))) std::vector<Call> Journal();
__attribute__((visibility("default"))) void ClearJournal();
// The `nth` call of `name` from now on (1 the next one) answers `status` without running.
__attribute__((visibility("default"))) void Inject(const std::string& name, int nth, zStatus status);
__attribute__((visibility("default"))) void ClearInjections();

} // namespace ZykTopo::Seam

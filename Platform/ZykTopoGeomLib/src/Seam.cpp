/*
 * Holds one process-wide record of calls and injected failures behind a single mutex. Enter
 * journals a call while journaling is on and counts down every injection registered for its name.
 * SetJournaling, Journal, ClearJournal, Inject and ClearInjections set up or read that state.
 */
#include "Seam.h"
#include <map>
#include <mutex>

namespace ZykTopo::Seam {
namespace {

struct Injection {
  int remaining; // calls still to pass before the one that fails
  zStatus status;
};

struct State {
  std::mutex mutex;
  bool journaling = false;
  std::vector<Call> journal;
  std::multimap<std::string, Injection, std::less<>> injections;
};

State& Shared() {
  static State state;
  return state;
}

} // namespace

std::optional<zStatus> Enter(const char* name, std::string_view text, std::vector<double> args) {
  State& s = Shared();
  std::lock_guard lock(s.mutex);
  if (s.journaling) s.journal.push_back(Call{name, std::move(args), std::string(text)});
  auto [first, last] = s.injections.equal_range(std::string_view(name));
  std::optional<zStatus> answer;
  for (auto it = first; it != last;) {
    // Every matching injection counts down on each call. All that reach zero are removed, and the
    // first of them in map order gives the answer.
    if (it->second.remaining-- == 0) {
      if (!answer) answer = it->second.status;
      it = s.injections.erase(it);
    } else {
      ++it;
    }
  }
  return answer;
}

void SetJournaling(bool on) {
  std::lock_guard lock(Shared().mutex);
  Shared().journaling = on;
}

std::vector<Call> Journal() {
  std::lock_guard lock(Shared().mutex);
  return Shared().journal;
}

void ClearJournal() {
  std::lock_guard lock(Shared().mutex);
  Shared().journal.clear();
}

void Inject(const std::string& name, int nth, zStatus status) {
  std::lock_guard lock(Shared().mutex);
  // An nth of 3 stores 2, so two calls pass and the third fails; an nth of 0 or below fails the
  // very next call.
  Shared().injections.emplace(name, Injection{nth > 0 ? nth - 1 : 0, status});
}

void ClearInjections() {
  std::lock_guard lock(Shared().mutex);
  Shared().injections.clear();
}

} // namespace ZykTopo::Seam

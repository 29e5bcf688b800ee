#include "Temporaries.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>
#include <zApi/zFolderList.h>
#include <zApi/zWholeFile.h>
#include <zApi/zSystemPath.h>

#include "HostError.h"
#include "os/HostOs.h"

namespace fs = std::filesystem;

namespace TlPryx {
namespace {

constexpr std::string_view kMaking = "making";
constexpr std::string_view kTemporaryKinds[] = {"partial", "old", "parent", kMaking};
constexpr size_t kUniqueChars = 6; // what Os::MakeUniqueFolder appends

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A folder that bears no lock (made a moment ago, or by a run of an earlier release) is said to be kept
// only once it is older than this: a run of this release holds its folder a moment after making it.
constexpr std::chrono::seconds kMoment{30};

// Removes a left-over folder, taken by this run under the name `claimed`, through descriptors (a link
// swapped in for a folder below it meanwhile is removed, never followed), saying how far it got every
// second: a killed run may have left a six-figure count of files.
void RemoveLeftover(const fs::path& shown, const fs::path& claimed, std::ostream& report) {
  using Clock = std::chrono::steady_clock;
  struct Progress {
    const fs::path& path;
    std::ostream& report;
    Clock::time_point next = Clock::now() + std::chrono::seconds(1);
  } progress{shown, report};
  const auto say = [](void* context, unsigned long removed) {
    auto& p = *static_cast<Progress*>(context);
    if (Clock::now() < p.next) return;
    p.report << "tlpryx: removed " << removed << " entries of " << Quoted(zApi::PathText(p.path)) << " so far\n"
             << std::flush;
    p.next += std::chrono::seconds(1);
  };
  zApi::RemovalLeft left;
  if (zApi::RemoveOwnFolder(zApi::PathText(claimed), say, &progress, &left) || errno == ENOENT) return;
  const int reason = errno;
  if (reason != ENOTDIR) // replaced by a link or a file meanwhile: nobody's leftover
    report << "tlpryx: could not remove all of " << Quoted(zApi::PathText(shown)) << " (moved to "
           << Quoted(zApi::PathText(claimed)) << " for its removal): "
           << (left.entry.empty() ? zApi::ErrorText(reason)
                                  : Quoted(left.entry) + " in it stays: " + zApi::ErrorText(left.error))
           << "\n" << std::flush;
}

// The name under which this run takes the leftover `name` (".<name>.<kind>-<pid>-XXXXXX") for its
// removal, without its last six characters: a "making" folder of this run's, held by it, so that one
// whose removal was cut short after its mark went is judged dead once it is not young.
std::string ClaimStem(std::string_view name) {
  const size_t pidDash = name.rfind('-', name.rfind('-') - 1);
  const std::string_view head = name.substr(0, pidDash); // ".<name>.<kind>"
  return std::string(head.substr(0, head.rfind('.'))) + "." + std::string(kMaking) + "-" +
         std::to_string(zApi::ProcessId()) + "-";
}

} // namespace

// Made and held in one step, as others see it: the folder is made under the kind "making", held, and
// then renamed (the hold follows it). A folder of the other kinds therefore bears a lock from the start,
// and one without a lock is an earlier release's; a "making" folder without one was caught between its
// making and its hold, or its run was killed there: it is left alone while it is young, and removed
// once it is older than a run of this release takes to hold it.
TemporaryFolder MakeTemporaryFolder(const fs::path& parent, const fs::path& name, std::string_view kind) {
  const std::string stem = "." + zApi::PathText(name) + ".";
  const std::string owner = "-" + std::to_string(zApi::ProcessId()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    TemporaryFolder made;
    const fs::path making = Os::MakeUniqueFolder(parent / zApi::SystemPath(stem + std::string(kMaking) + owner));
    if (making.empty()) {
      const int reason = errno;
      throw HostError("cannot make a folder in " + Quoted(zApi::PathText(parent)) + ": " + std::strerror(reason));
    }
    const std::string unique = zApi::PathText(making.filename()).substr(stem.size() + kMaking.size() + owner.size());
    made.path = parent / zApi::SystemPath(stem + std::string(kind) + owner + unique);
    // A run that looks at the folder in that moment may hold it an instant (Windows): tried again.
    zStatus held = made.hold.Hold(zApi::PathText(making));
    for (int retry = 0; held == zERROR_UNAVAILABLE && retry < 100; ++retry) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      held = made.hold.Hold(zApi::PathText(making));
    }
    if (held == zOK) {
      if (Os::RenameNoReplace(making, made.path)) {
        zApi::SetHidden(zApi::PathText(made.path), true); // where a leading dot hides nothing
        return made;
      }
      const int reason = errno;
      if (reason != EEXIST && reason != ENOENT) {
        zApi::RemoveTree(zApi::PathText(making));
        throw HostError("cannot make a folder in " + Quoted(zApi::PathText(parent)) + ": " + zApi::ErrorText(reason));
      }
      zApi::RemoveTree(zApi::PathText(making)); // the name was taken meanwhile: another is tried
      continue;
    }
    // A clean-up of another run took it between the making and the hold: another name is tried.
    const int reason = made.hold.Error();
    if (held == zERROR_UNAVAILABLE) {
      zApi::RemoveTree(zApi::PathText(making));
      continue;
    }
    if (reason != 0 && reason != ENOENT) {
      zApi::RemoveTree(zApi::PathText(making));
      throw HostError("cannot hold the folder " + Quoted(zApi::PathText(making)) + ": " + std::strerror(reason));
    }
  }
  throw HostError("cannot make a folder in " + Quoted(zApi::PathText(parent)) + ": each one made was taken at once");
}

std::optional<long> TemporaryOwner(std::string_view name) {
  if (name.size() < 2 || name.front() != '.') return std::nullopt;
  const size_t lastDash = name.rfind('-');
  if (lastDash == std::string_view::npos || lastDash == 0 || name.size() - lastDash - 1 != kUniqueChars) return std::nullopt;
  for (size_t i = lastDash + 1; i < name.size(); ++i)
    if (!IsAlnum(name[i])) return std::nullopt;
  const size_t pidDash = name.rfind('-', lastDash - 1);
  if (pidDash == std::string_view::npos) return std::nullopt;
  const std::string_view digits = name.substr(pidDash + 1, lastDash - pidDash - 1);
  if (digits.empty() || digits.size() > 9 || digits.front() == '0') return std::nullopt;
  long pid = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    pid = pid * 10 + (c - '0');
  }
  const std::string_view head = name.substr(0, pidDash); // ".<name>.<kind>"
  for (std::string_view kind : kTemporaryKinds) {
    if (head.size() > kind.size() + 2 && head.ends_with(kind) && head[head.size() - kind.size() - 1] == '.')
      return pid;
  }
  return std::nullopt;
}

void RemoveDeadTemporaries(const fs::path& folder, std::ostream& report) {
  std::vector<fs::path> named; // looked at after the listing, which removals would disturb
  std::vector<zApi::FolderEntry> entries; // the platform's listing reaches folders past 260 characters
  zApi::ListFolder(zApi::PathText(folder), entries);
  for (const zApi::FolderEntry& entry : entries)
    if (TemporaryOwner(entry.name)) named.push_back(folder / zApi::SystemPath(entry.name));
  std::error_code error;
  for (const fs::path& path : named) {
    if (fs::symlink_status(path, error).type() != fs::file_type::directory) continue; // only folders are ours
    const std::string text = zApi::PathText(path), name = zApi::PathText(path.filename());
    const long pid = TemporaryOwner(name).value_or(0);
    const bool making = name.find("." + std::string(kMaking) + "-" + std::to_string(pid) + "-") != std::string::npos;
    // Nothing is judged while it may be a moment after its making; a "making" folder is held a moment
    // after it, the others bear a lock from the start unless an earlier release made them.
    zApi::HeldLock hold;
    const zApi::Leftover verdict = zApi::JudgeLeftover(text, pid, hold, making ? kMoment : zApi::kUnheldKept);
    const std::string hours = std::to_string(zApi::kUnheldKept.count());
    switch (verdict) {
    case zApi::Leftover::Held:
    case zApi::Leftover::Gone:
    case zApi::Leftover::Young:
      continue; // its run goes on, or it went, or it may be a moment after its making
    case zApi::Leftover::Foreign:
      report << "tlpryx: keeping " << Quoted(text) << ": another user owns it, so no run of this user left it\n"
             << std::flush;
      continue;
    case zApi::Leftover::KeptForItsProcess:
    case zApi::Leftover::KeptUnmarked:
      // No lock in it: a run of an earlier release. A process id that names nothing here proves
      // nothing: the run may be in a container or on another host.
      report << "tlpryx: keeping " << Quoted(text) << ": no lock held, and "
             << (verdict == zApi::Leftover::KeptForItsProcess
                     ? "process " + std::to_string(pid) + " runs on this host"
                     : "no process " + std::to_string(pid) + " here, which proves nothing of a run in a container "
                                                             "or on another host")
             << "; kept until it is " << hours << " hours old\n"
             << std::flush;
      continue;
    case zApi::Leftover::Dead:
      break;
    }
    std::string why;
    if (hold.Held()) // its lock, which a run holds until it ends, however it ends, is held by nobody
      why = "left by run " + std::to_string(pid) + ", which ended without finishing (nobody holds its lock)";
    else if (making)
      why = "which run " + std::to_string(pid) + " had made but not yet held";
    else
      why = "left by run " + std::to_string(pid) + ": no lock held, and unchanged for " + hours + " hours";
    // Taken for this run under a name of its own before anything in it goes: a run that would still
    // move it (to publish it) finds it gone, never emptied.
    const std::string claimed = zApi::ClaimLeftover(text, zApi::PathText(folder / zApi::SystemPath(ClaimStem(name))), hold);
    if (claimed.empty()) {
      const int reason = errno;
      if (reason != ENOENT && reason != EAGAIN)
        report << "tlpryx: could not remove " << Quoted(text) << ": " << zApi::ErrorText(reason) << "\n" << std::flush;
      continue;
    }
    report << "tlpryx: removing " << Quoted(text) << ", " << why << "\n" << std::flush;
    RemoveLeftover(path, zApi::SystemPath(claimed), report);
  }
}

} // namespace TlPryx

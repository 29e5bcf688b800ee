#include "Temporaries.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <optional>
#include <ostream>
#include <string>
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

// Removes a left-over folder through descriptors (a link swapped in for a folder below it meanwhile is
// removed, never followed), saying how far it got every second: a killed run may have left a
// six-figure count of files. Only a folder of this user's: another's, named like a leftover, was put
// there by somebody else, and is said and kept.
void RemoveLeftover(const fs::path& path, std::ostream& report) {
  using Clock = std::chrono::steady_clock;
  struct Progress {
    const fs::path& path;
    std::ostream& report;
    Clock::time_point next = Clock::now() + std::chrono::seconds(1);
  } progress{path, report};
  const auto say = [](void* context, unsigned long removed) {
    auto& p = *static_cast<Progress*>(context);
    if (Clock::now() < p.next) return;
    p.report << "tlpryx: removed " << removed << " entries of " << Quoted(zApi::PathText(p.path)) << " so far\n"
             << std::flush;
    p.next += std::chrono::seconds(1);
  };
  zApi::RemovalLeft left;
  if (zApi::RemoveOwnFolder(zApi::PathText(path), say, &progress, &left) || errno == ENOENT) return;
  const int reason = errno;
  if (reason == EPERM)
    report << "tlpryx: keeping " << Quoted(zApi::PathText(path))
           << ": another user owns it, so no run of this user left it\n" << std::flush;
  else if (reason != ENOTDIR) // replaced by a link or a file meanwhile: nobody's leftover
    report << "tlpryx: could not remove all of " << Quoted(zApi::PathText(path)) << ": "
           << (left.entry.empty() ? zApi::ErrorText(reason)
                                  : Quoted(left.entry) + " in it stays: " + zApi::ErrorText(left.error))
           << "\n" << std::flush;
}

// How long ago `path` was last changed; nothing when that cannot be told.
std::optional<std::chrono::seconds> Age(const fs::path& path) {
  std::error_code error;
  const auto written = fs::last_write_time(path, error);
  if (error) return std::nullopt;
  return std::chrono::duration_cast<std::chrono::seconds>(fs::file_time_type::clock::now() - written);
}

} // namespace

// Made and held in one step, as others see it: the folder is made under the kind "making", held, and
// then renamed (the hold follows it). A folder of the other kinds therefore bears a lock from the start,
// and one without a lock is an earlier release's; a "making" folder without one was caught between its
// making and its hold (or its run was killed there), and may be removed at once: its run, if it goes
// on, finds it gone and makes another.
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
    if (made.hold.Hold(zApi::PathText(making)) == zOK) {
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
    const std::string text = zApi::PathText(path);
    const long pid = TemporaryOwner(zApi::PathText(path.filename())).value_or(0);
    zApi::HeldLock hold;
    const zApi::Leftover verdict = zApi::JudgeLeftover(text, pid, hold);
    if (verdict == zApi::Leftover::Held || verdict == zApi::Leftover::Gone) continue; // its run goes on, or it went
    std::string why;
    const std::string making = "." + std::string(kMaking) + "-" + std::to_string(pid) + "-";
    if (verdict == zApi::Leftover::Dead && hold.Held()) {
      // Its lock, which a run holds until it ends, however it ends, is held by nobody.
      why = "left by run " + std::to_string(pid) + ", which ended without finishing (nobody holds its lock)";
    } else if (!hold.Held() && zApi::PathText(path.filename()).find(making) != std::string::npos) {
      // Not held yet: its run, if it goes on, makes another. Said only when it is not a moment old,
      // when its run has surely ended.
      const std::optional<std::chrono::seconds> age = Age(path);
      if (age && *age < kMoment) {
        RemoveLeftover(path, report);
        continue;
      }
      why = "which run " + std::to_string(pid) + " had made but not yet held";
    } else {
      // No lock in it: a run of an earlier release, or one of this release a moment after making it. A
      // process id that names nothing here proves nothing: the run may be in a container or on another
      // host. Such a folder is kept until it is old, as one whose process runs here is.
      const std::optional<std::chrono::seconds> age = Age(path);
      const bool old = age && *age >= zApi::kUnheldKept;
      const std::string hours = std::to_string(zApi::kUnheldKept.count());
      if (!old) {
        if (age && *age < kMoment) continue;
        report << "tlpryx: keeping " << Quoted(text) << ": no lock held, and "
               << (verdict == zApi::Leftover::KeptForItsProcess
                       ? "process " + std::to_string(pid) + " runs on this host"
                       : "no process " + std::to_string(pid) + " here, which proves nothing of a run in a container "
                                                                "or on another host")
               << "; kept until it is " << hours << " hours old\n"
               << std::flush;
        continue;
      }
      why = "left by run " + std::to_string(pid) + ": no lock held, and unchanged for " + hours + " hours";
    }
    report << "tlpryx: removing " << Quoted(text) << ", " << why << "\n" << std::flush;
    RemoveLeftover(path, report);
  }
}

} // namespace TlPryx

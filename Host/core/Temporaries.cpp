#include "Temporaries.h"

#include <cerrno>
#include <chrono>
#include <cstring>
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

constexpr std::string_view kTemporaryKinds[] = {"partial", "old", "parent"};
constexpr size_t kUniqueChars = 6; // what Os::MakeUniqueFolder appends

bool IsAlnum(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Removes a left-over folder file by file, saying how far it got every second (a killed run may have
// left a six-figure count of files); what remains at the end goes with the folder in one call.
void RemoveLeftover(const fs::path& path, std::ostream& report) {
  using Clock = std::chrono::steady_clock;
  std::vector<fs::path> entries; // in listing order: a folder before what it holds
  std::error_code error;
  for (auto it = fs::recursive_directory_iterator(path, fs::directory_options::skip_permission_denied, error);
       !error && it != fs::recursive_directory_iterator(); it.increment(error))
    entries.push_back(it->path());
  auto next = Clock::now() + std::chrono::seconds(1);
  size_t removed = 0;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    if (fs::remove(*it, error)) ++removed;
    if (Clock::now() >= next) {
      report << "tlpryx: removed " << removed << " of " << entries.size() << " entries of " << Quoted(zApi::PathText(path))
             << "\n" << std::flush;
      next += std::chrono::seconds(1);
    }
  }
  zApi::RemoveTree(zApi::PathText(path)); // what cannot be removed stays, as anything else would
}

} // namespace

TemporaryFolder MakeTemporaryFolder(const fs::path& parent, const fs::path& name, std::string_view kind) {
  std::string file = ".";
  file += zApi::PathText(name);
  file += '.';
  file += kind;
  file += '-';
  file += std::to_string(zApi::ProcessId());
  file += '-';
  for (int attempt = 0; attempt < 100; ++attempt) {
    TemporaryFolder made;
    made.path = Os::MakeUniqueFolder(parent / zApi::SystemPath(file));
    if (made.path.empty()) {
      const int reason = errno;
      throw HostError("cannot make a folder in " + Quoted(zApi::PathText(parent)) + ": " + std::strerror(reason));
    }
    if (made.hold.Hold(zApi::PathText(made.path)) == zOK) {
      zApi::SetHidden(zApi::PathText(made.path), true); // where a leading dot hides nothing
      return made;
    }
    // A clean-up of another run took it between the making and the hold: another name is tried.
    const int reason = made.hold.Error();
    if (reason != 0 && reason != ENOENT) {
      std::error_code error;
      fs::remove(made.path, error);
      throw HostError("cannot hold the folder " + Quoted(zApi::PathText(made.path)) + ": " + std::strerror(reason));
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
    if (verdict == zApi::Leftover::KeptForItsProcess) {
      report << "tlpryx: keeping " << Quoted(text) << ": its run " << pid
             << " still runs on this host, and a run of an earlier release holds no lock\n"
             << std::flush;
      continue;
    }
    if (verdict != zApi::Leftover::Dead) continue; // still held by its run, or gone meanwhile
    report << "tlpryx: removing " << Quoted(text) << ", left by run " << pid << ", which ended without finishing\n"
           << std::flush;
    RemoveLeftover(path, report);
  }
}

} // namespace TlPryx

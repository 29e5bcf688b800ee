#include "Temporaries.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>
#include <zApi/zWholeFile.h>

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
      report << "tlpryx: removed " << removed << " of " << entries.size() << " entries of " << Quoted(path.string())
             << "\n" << std::flush;
      next += std::chrono::seconds(1);
    }
  }
  zApi::RemoveTree(path.string()); // what cannot be removed stays, as anything else would
}

} // namespace

fs::path MakeTemporaryFolder(const fs::path& parent, const fs::path& name, std::string_view kind) {
  std::string file = ".";
  file += name.string();
  file += '.';
  file += kind;
  file += '-';
  file += std::to_string(zApi::ProcessId());
  file += '-';
  fs::path made = Os::MakeUniqueFolder(parent / file);
  if (made.empty()) {
    const int reason = errno;
    throw HostError("cannot make a folder in " + Quoted(parent.string()) + ": " + std::strerror(reason));
  }
  return made;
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
  std::vector<std::pair<fs::path, long>> dead; // removed after the listing, which removals would disturb
  std::error_code error;
  for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    const std::optional<long> owner = TemporaryOwner(it->path().filename().string());
    // A process we may not signal (another user's) counts as running.
    if (owner && *owner != zApi::ProcessId() && !zApi::ProcessRuns(*owner)) dead.emplace_back(it->path(), *owner);
  }
  for (const auto& [path, owner] : dead) {
    if (fs::symlink_status(path, error).type() != fs::file_type::directory) continue; // only folders are ours
    report << "tlpryx: removing " << Quoted(path.string()) << ", left by run " << owner
           << ", which ended without finishing\n" << std::flush;
    RemoveLeftover(path, report);
  }
}

} // namespace TlPryx

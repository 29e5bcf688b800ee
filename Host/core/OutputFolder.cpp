#include "OutputFolder.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "HostError.h"

namespace fs = std::filesystem;

namespace TlPryx {
namespace {

fs::path MakeTempFolder(const fs::path& parent, const std::string& prefix) {
  std::string pattern = (parent / (prefix + "XXXXXX")).string();
  if (!::mkdtemp(pattern.data()))
    throw HostError("cannot make a folder in " + Quoted(parent.string()) + ": " + std::strerror(errno));
  return pattern;
}

bool IsReplaceable(const fs::path& folder) {
  std::error_code error;
  if (!fs::is_directory(folder, error)) return false;
  return fs::is_empty(folder, error) || fs::is_regular_file(folder / kRunManifestName, error);
}

} // namespace

OutputFolder::OutputFolder(fs::path target) : target_(fs::absolute(std::move(target)).lexically_normal()) {
  if (target_.filename().empty()) target_ = target_.parent_path(); // "out/" names "out"
  std::error_code error;
  if (fs::exists(target_, error) && !IsReplaceable(target_))
    throw HostError("will not replace " + Quoted(target_.string()) +
                    ": it is not an output folder of tlpryx (no " + kRunManifestName + ")");

  const fs::path parent = target_.parent_path();
  for (fs::path p = parent; !p.empty() && !fs::exists(p, error); p = p.parent_path()) {
    madeParents_.insert(madeParents_.begin(), p);
    if (p == p.parent_path()) break;
  }
  try {
    for (const fs::path& p : madeParents_)
      if (!fs::create_directory(p, error) && error)
        throw HostError("cannot make the folder " + Quoted(p.string()) + ": " + error.message());
    // Named first: GCC 12 misreads `"." + temporary` on 32-bit ARM at -O3 (a false -Wrestrict).
    const std::string name = target_.filename().string();
    staging_ = MakeTempFolder(parent, "." + name + ".partial-");
    fs::permissions(staging_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec, error);
  } catch (...) {
    for (auto it = madeParents_.rbegin(); it != madeParents_.rend(); ++it) fs::remove(*it, error);
    throw;
  }
}

OutputFolder::~OutputFolder() {
  if (committed_) return;
  std::error_code error;
  fs::remove_all(staging_, error);
  for (auto it = madeParents_.rbegin(); it != madeParents_.rend(); ++it) fs::remove(*it, error); // only if empty
}

void OutputFolder::Commit() {
  if (committed_) return;
  std::error_code error;
  fs::path old;
  if (fs::exists(target_, error)) {
    if (!IsReplaceable(target_))
      throw HostError("will not replace " + Quoted(target_.string()) + ": it is not an output folder of tlpryx");
    const std::string name = target_.filename().string();
    old = MakeTempFolder(target_.parent_path(), "." + name + ".old-");
    if (std::rename(target_.c_str(), old.c_str()) != 0) {
      const int reason = errno;
      fs::remove(old, error);
      throw HostError("cannot move the old " + Quoted(target_.string()) + " aside: " + std::strerror(reason));
    }
  }
  if (std::rename(staging_.c_str(), target_.c_str()) != 0) {
    const int reason = errno;
    if (!old.empty()) std::rename(old.c_str(), target_.c_str());
    throw HostError("cannot move the outputs to " + Quoted(target_.string()) + ": " + std::strerror(reason));
  }
  committed_ = true;
  if (!old.empty()) fs::remove_all(old, error);
}

} // namespace TlPryx

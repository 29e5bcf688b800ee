// The manager's writer, on every system: zApi's WholeFile, and the clean-up of what killed writers left.
#include <string_view>
#include <vector>
#include <zApi/zLock.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

#include "WholeFile.h"

namespace fs = std::filesystem;

namespace TlAddOn {

namespace {

// The process that wrote "<head><pid>-<n>", head being ".<name>.partial-", the temporary of <name> of
// earlier releases; 0 for any other entry.
long EarlierTemporaryOwner(std::string_view entry, std::string_view head) {
  if (entry.substr(0, head.size()) != head) return 0;
  entry.remove_prefix(head.size());
  const size_t dash = entry.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == entry.size() || dash > 9) return 0;
  long pid = 0;
  for (size_t i = 0; i < entry.size(); ++i) {
    if (i == dash) continue;
    if (entry[i] < '0' || entry[i] > '9') return 0;
    if (i < dash) pid = pid * 10 + (entry[i] - '0');
  }
  return pid;
}

// Earlier releases took no lock: their temporaries are judged by their process alone.
void RemoveEarlierTemporaries(const fs::path& target) {
  std::error_code error;
  const fs::path folder = target.has_parent_path() ? target.parent_path() : zApi::SystemPath(".");
  std::string head = ".";
  head += zApi::PathText(target.filename());
  head += ".partial-";
  std::vector<std::pair<fs::path, long>> found;
  for (auto it = fs::directory_iterator(folder, error); !error && it != fs::directory_iterator(); it.increment(error))
    if (const long pid = EarlierTemporaryOwner(zApi::PathText(it->path().filename()), head); pid != 0)
      found.emplace_back(it->path(), pid);
  for (const auto& [path, pid] : found) {
    if (!fs::is_regular_file(fs::symlink_status(path, error))) continue;
    // In a folder others may write, what another user placed there under such a name is theirs.
    if (!zApi::OwnedByThisUser(zApi::PathText(path))) continue;
    zApi::HeldLock lock;
    if (zApi::JudgeLeftover(zApi::PathText(path), pid, lock) == zApi::Leftover::Dead) fs::remove(path, error);
  }
}

} // namespace

bool WholeFileWriter::Open(const std::string& target, bool throughLinks) {
  failed_ = false;
  try {
    const fs::path path = zApi::SystemPath(target);
    zApi::RemoveStaleTemporaries(path.has_parent_path() ? zApi::PathText(path.parent_path()) : std::string("."));
    RemoveEarlierTemporaries(path);
  } catch (...) {
    // A clean-up that fails leaves leftovers, not the write undone.
  }
  return file_.Open(target, throughLinks) == zOK;
}

bool WholeFileWriter::Write(const void* data, size_t size) {
  if (!file_.IsOpen() || failed_) return false;
  failed_ = file_.Write(data, size) != zOK;
  return !failed_;
}

bool WholeFileWriter::Commit() { return file_.IsOpen() && !failed_ && file_.Commit() == zOK; }

bool WriteWholeFile(const std::string& path, std::string_view bytes, bool throughLinks) {
  WholeFileWriter writer;
  return writer.Open(path, throughLinks) && writer.Write(bytes.data(), bytes.size()) && writer.Commit();
}

} // namespace TlAddOn

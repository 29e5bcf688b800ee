#include "HostFolder.h"

#include <Tl/Exception.h>
#include <Tl/Object.h>
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string_view>
#include <zApi/zArray.h>
#include <zApi/zFile.h>
#include <zApi/zFileName.h>
#include <zApi/zFolderList.h>
#include <zApi/zPathInside.h>
#include <zApi/zSystemPath.h>

#include "Output.h"
#include "PathSafety.h"
#include "ProgramImports.h"

namespace TlZykUtil {

namespace {

constexpr const char* kProgramFolder = "bin/win64";
// Larger than any program or library a host ships; a larger file is not read.
constexpr z64u kMaxModuleBytes = z64u{512} << 20;

std::vector<std::string> ImportsOf(const std::string& path) {
  z64u size = 0;
  if (zFile_Size(path.c_str(), &size) != zOK || size > kMaxModuleBytes) return {};
  Tl::Object bytes;
  if (zFile_Load(path.c_str(), bytes.Out(), nullptr) != zOK) return {};
  const auto* data = static_cast<const uint8_t*>(zArray1_Data(bytes.Get()));
  return ReadImportedNames({data, data ? zArray1_Count(bytes.Get()) : 0});
}

// A Windows program's folder lists a name in any letter case: `add` is called with each spelling there
// of `name` (the name as written first), once per folded name asked for.
class ProgramFolderNames {
public:
  explicit ProgramFolderNames(const std::string& folder) {
    std::vector<zApi::FolderEntry> entries;
    if (zApi::ListFolder(folder + "/" + kProgramFolder, entries) == zOK)
      for (const zApi::FolderEntry& entry : entries)
        if (entry.kind != zApi::FolderEntry::Kind::Folder) byFolded_.emplace(zApi::FoldedName(entry.name), entry.name);
  }
  template <class Add>
  void EachSpelling(const std::string& name, Add add) {
    const std::string folded = zApi::FoldedName(name);
    if (!looked_.insert(folded).second) return;
    add(name);
    for (auto [it, end] = byFolded_.equal_range(folded); it != end; ++it) add(it->second);
  }

private:
  std::multimap<std::string, std::string> byFolded_;
  std::set<std::string> looked_; // folded names already looked for
};

} // namespace

std::string HostProgramPath(const std::string& folder) { return folder + "/bin/win64/TlPryx.exe"; }
std::string HostManifestPath(const std::string& folder) { return folder + "/zykPackages.xml"; }

std::vector<std::string> HostProgramModules(const std::string& folder) {
  std::vector<std::string> modules;
  if (const auto program = ResolveFileInside(folder, std::string(kProgramFolder) + "/TlPryx.exe"))
    modules.push_back(*program);
  if (modules.empty()) return modules;
  // Windows finds an imported name in any letter case; so does Wine over a file system that tells case
  // apart, where the name as written may name no file.
  ProgramFolderNames names(folder);
  const auto add = [&](const std::string& name) {
    const auto real = ResolveFileInside(folder, std::string(kProgramFolder) + "/" + name);
    if (real && std::find(modules.begin(), modules.end(), *real) == modules.end() && modules.size() < kMaxHostModules)
      modules.push_back(*real);
  };
  for (size_t next = 0; next < modules.size(); ++next)
    for (const std::string& name : ImportsOf(modules[next])) {
      // The system looks for a plain name in the program's folder; a name with a path is not found there.
      if (name.find_first_of("/\\") != std::string::npos) continue;
      names.EachSpelling(name, add);
    }
  return modules;
}

std::vector<std::string> ShippedNames(const std::string& folder) {
  const std::string path = folder + "/" + kShippedList;
  z64u size = 0;
  if (zFile_Size(path.c_str(), &size) != zOK || size > kMaxShippedFiles * 256) return {};
  Tl::Object bytes;
  if (zFile_Load(path.c_str(), bytes.Out(), nullptr) != zOK) return {};
  const char* data = static_cast<const char*>(zArray1_Data(bytes.Get()));
  const std::string_view text(data ? data : "", data ? zArray1_Count(bytes.Get()) : 0);
  std::vector<std::string> names;
  for (size_t start = 0; start < text.size() && names.size() < kMaxShippedFiles;) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view name = text.substr(start, end - start);
    start = end + 1;
    if (!name.empty() && name.back() == '\r') name.remove_suffix(1);
    // Names of files beside the program, nothing elsewhere.
    if (!name.empty() && IsPlainRelative(name) && name.find_first_of("/\\") == std::string_view::npos)
      names.emplace_back(name);
  }
  return names;
}

std::map<std::string, std::string> HostOwnFiles(const std::string& folder) {
  std::map<std::string, std::string> own;
  const std::pair<std::string, const char*> fixed[] = {
      {std::string(kProgramFolder) + "/TlPryx.exe", "it is the host program"},
      {"zykPackages.xml", "it is the host folder's package list"},
      {".zykPackages.xml.lock", "it is the lock file of the host folder's package list"},
      {kShippedList, "it lists the files shipped with the host program"},
  };
  for (const auto& [relative, why] : fixed)
    if (const auto real = ResolveTargetInside(folder, relative)) own.emplace(*real, why);
  // The package list is the only record of who installed what, and a hostile one may claim the host's
  // own libraries: those are judged by the program and by what its distribution ships.
  for (const std::string& module : HostProgramModules(folder)) own.emplace(module, "the host program loads it");
  ProgramFolderNames names(folder);
  for (const std::string& shipped : ShippedNames(folder))
    names.EachSpelling(shipped, [&](const std::string& name) {
      if (const auto real = ResolveFileInside(folder, std::string(kProgramFolder) + "/" + name))
        own.emplace(*real, "it is shipped with the host program");
    });
  return own;
}

bool TlZykUtil_IsHostFolder(const std::string& path) {
  std::error_code error;
  const auto st = std::filesystem::status(zApi::SystemPath(path), error);
  if (!std::filesystem::exists(st))
    TL_THROW_TEXT(zERROR_NOT_FOUND, "TlZykUtil_IsHostFolder", "Path not found: " + Shown(path));
  return std::filesystem::is_directory(st) &&
         std::filesystem::exists(zApi::SystemPath(HostProgramPath(path)), error);
}

std::string CheckedHostDestination(const std::string& folder, const std::string& destination, const char* origin) {
  std::string relative = WithSlashes(destination);
  // A name the system would alter, or read as a device or a data stream, is not the file it seems.
  if (const char* problem = IsPlainRelative(relative) ? zApi::PathNameProblem(relative) : nullptr)
    TL_THROW_TEXT(zERROR_PARAMETER, origin, "Destination refused, " + std::string(problem) + ": " + destination);
  if (IsPlainRelative(relative)) HostPath(folder, relative, origin);
  if (!ResolveTargetInside(folder, relative))
    TL_THROW_TEXT(zERROR_PARAMETER, origin, "Destination outside the host folder: " + Shown(destination));
  return relative;
}

std::string HostPath(const std::string& folder, const std::string& relative, const char* origin) {
  std::string path = folder;
  if (!path.empty() && path.back() != '/' && path.back() != '\\' && !relative.empty()) path += '/';
  path += relative;
  if (const std::string problem = zApi::PathLengthProblem(path); !problem.empty())
    TL_THROW_TEXT(zERROR_BUFFER_SIZE, origin, "Destination refused, " + problem + ": " + Shown(path));
  return path;
}

} // namespace TlZykUtil

// Adding loaded packages to a target and recording them in its unified manifest.
#include <Tl/Exception.h>
#include <zApi/zFileName.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string_view>
#include <tuple>
#include <vector>

#include "ArchiveExtended.h"
#include "Bounded.h"
#include "Editing.h"
#include "HostFolder.h"
#include "Output.h"
#include "PathSafety.h"
#include "ScriptXml.h"

namespace fs = std::filesystem;

namespace TlZykUtil {

namespace {

constexpr const char* kAddOrigin = "TlZykUtils_AddPackages";
using HostFiles = std::map<std::string, std::string>;

// The one rule for which file records a target takes, used both for injecting and for recording:
// an archive takes its own platform exactly, a host folder every platform named "win...".
bool Fits(const std::string& recordPlatform, const ArchiveExtended& target) {
  if (!target.IsHostFolder()) return recordPlatform == target.platform;
  return recordPlatform.compare(0, target.platform.size(), target.platform) == 0;
}

const char* LoadedLine(const std::string& platform) {
  if (platform == "linux_arm7") return "TlZykUtil:    - Loaded file for Linux_Arm7 Sensor: ";
  if (platform == "tlmax") return "TlZykUtil:    - Loaded file for Linux Arm64 TlMax: ";
  return "TlZykUtil:    - Loaded file for Linux Arm64 Sensor: ";
}

// One installed file of the package list: the package and how its manifest listed the file.
struct Installer {
  std::string package;
  std::string type;
  std::string version;
};

std::string OptionalAttribute(zXml xml, zXmlItem item, const char* name) {
  return zXml_HasAttribute(xml, item, name) ? Bounded::Attribute(xml, item, name, 512, kAddOrigin) : std::string();
}

// Another installed package whose file has the same file name would share the data entry.
std::vector<Installer> SameEntryInstallers(const ArchiveExtended& target, const std::string& packageName,
                                           const std::string& entryName) {
  std::vector<Installer> found;
  zXml unified = target.manifest.Get();
  for (zXmlItem app = zXml_FirstChild(unified, Bounded::Root(unified, kAddOrigin)); app;
       app = zXml_NextSibling(unified, app)) {
    if (std::string_view(zXml_ItemName(unified, app)) != "ZykApp") continue;
    const std::string owner = Bounded::Attribute(unified, app, "name", 128, kAddOrigin);
    if (owner == packageName) continue;
    for (zXmlItem file = zXml_FirstChild(unified, app); file; file = zXml_NextSibling(unified, file)) {
      zXmlItem source = Bounded::OptionalChild(unified, file, "Source", kAddOrigin);
      if (!source) continue;
      const std::string name = Bounded::FileName(Bounded::Text(unified, source, 512, kAddOrigin), 512, kAddOrigin);
      if ("data/12345-" + name == entryName)
        found.push_back({owner, OptionalAttribute(unified, file, "type"), OptionalAttribute(unified, file, "version")});
    }
  }
  return found;
}

// The packages that the target's package list says installed the file at `destination`.
// `same` compares a recorded Destination (the default one for an empty text) with it.
template <typename Same>
std::vector<Installer> InstallersOf(const ArchiveExtended& target, Same same) {
  std::vector<Installer> found;
  zXml unified = target.manifest.Get();
  for (zXmlItem app = zXml_FirstChild(unified, Bounded::Root(unified, kAddOrigin)); app;
       app = zXml_NextSibling(unified, app)) {
    if (std::string_view(zXml_ItemName(unified, app)) != "ZykApp") continue;
    for (zXmlItem file = zXml_FirstChild(unified, app); file; file = zXml_NextSibling(unified, file)) {
      zXmlItem destination = Bounded::OptionalChild(unified, file, "Destination", kAddOrigin);
      std::string recorded = destination ? Bounded::Text(unified, destination, 512, kAddOrigin) : std::string();
      if (recorded.empty()) {
        zXmlItem source = Bounded::OptionalChild(unified, file, "Source", kAddOrigin);
        if (!source || target.IsHostFolder()) continue; // a host folder has no default place
        const std::string name = Bounded::FileName(Bounded::Text(unified, source, 512, kAddOrigin), 512, kAddOrigin);
        recorded = TlZykUtils_GetDefaultDestination(target.platform, name);
      }
      if (same(recorded))
        found.push_back({Bounded::Attribute(unified, app, "name", 128, kAddOrigin),
                         OptionalAttribute(unified, file, "type"), OptionalAttribute(unified, file, "version")});
    }
  }
  for (zXmlItem item = zXml_FirstChild(unified, Bounded::Root(unified, kAddOrigin)); item;
       item = zXml_NextSibling(unified, item))
    if (std::string_view(zXml_ItemName(unified, item)) == kPendingFile &&
        same(OptionalAttribute(unified, item, "destination")))
      found.push_back({OptionalAttribute(unified, item, "package"), OptionalAttribute(unified, item, "type"),
                       OptionalAttribute(unified, item, "version")});
  return found;
}

// Before a file is copied into a host folder, the package list there records it as the package's: a
// run stopped half way (a full disk, a kill) then leaves no file that no package owns, and the same
// run, retried, may replace what it copied.
void RecordPending(const ArchiveExtended& target, const ZykPkgInfo& package, const ZykPkgFile& file,
                   const std::string& destination) {
  zXml unified = target.manifest.Get();
  zXmlItem root = Bounded::Root(unified, kAddOrigin);
  for (zXmlItem item = zXml_FirstChild(unified, root); item; item = zXml_NextSibling(unified, item))
    if (std::string_view(zXml_ItemName(unified, item)) == kPendingFile &&
        OptionalAttribute(unified, item, "package") == package.name &&
        OptionalAttribute(unified, item, "destination") == destination)
      return;
  zXmlItem pending = nullptr;
  TL_CHECK(zXml_AddItem(unified, root, kPendingFile, &pending), kAddOrigin);
  TL_CHECK(zXml_SetAttribute(unified, pending, "package", package.name.c_str()), kAddOrigin);
  TL_CHECK(zXml_SetAttribute(unified, pending, "type", file.type.c_str()), kAddOrigin);
  if (!file.version.empty()) TL_CHECK(zXml_SetAttribute(unified, pending, "version", file.version.c_str()), kAddOrigin);
  TL_CHECK(zXml_SetAttribute(unified, pending, "destination", destination.c_str()), kAddOrigin);
  SaveDocument(unified, HostManifestPath(target.path), kAddOrigin);
}

// Once the package's entry lists what went in, its pending records have done their work.
void DropPending(zXml unified, const std::string& packageName) {
  std::vector<zXmlItem> marked;
  for (zXmlItem item = zXml_FirstChild(unified, Bounded::Root(unified, kAddOrigin)); item;
       item = zXml_NextSibling(unified, item))
    if (std::string_view(zXml_ItemName(unified, item)) == kPendingFile &&
        OptionalAttribute(unified, item, "package") == packageName)
      marked.push_back(item);
  for (zXmlItem item : marked) TL_CHECK(zXml_DeleteItem(unified, item), kAddOrigin);
}

// Whether the package list keeps the file at `destination` as an external library of a removed package.
template <typename Same>
bool KeptAsExtLib(const ArchiveExtended& target, Same same) {
  zXml unified = target.manifest.Get();
  for (zXmlItem item = zXml_FirstChild(unified, Bounded::Root(unified, kAddOrigin)); item;
       item = zXml_NextSibling(unified, item))
    if (std::string_view(zXml_ItemName(unified, item)) == kKeptExtLib && zXml_HasAttribute(unified, item, "destination") &&
        same(Bounded::Attribute(unified, item, "destination", 512, kAddOrigin)))
      return true;
  return false;
}

// Packages that share an external library must ship the same version of it.
std::string OtherVersion(const Installer& other, const ZykPkgFile& file) {
  return "package " + other.package + " uses version \"" + other.version + "\" of it, this package ships \"" +
         file.version + "\"";
}

// A file already in the target is replaced only for the package that installed it: nothing else
// (the firmware's own files, the host program) may be overwritten, nor later deleted with a package.
// External libraries are shared: any package that ships one as such may replace it, as long as the
// packages that keep using it ship the same version. `key` identifies the file among those this
// package placed in this run; `shown` names it.
void CheckReplaceable(const ZykPkgInfo& package, const ZykPkgFile& file, const std::string& key,
                      const std::string& shown, const std::set<std::string>& placedNow,
                      const std::vector<Installer>& installers, bool kept) {
  if (placedNow.count(key)) return;
  const std::string refused = "Package " + package.name + " may not replace " + shown + ": ";
  const bool extLib = IsExtLib(file.type);
  bool own = false;
  for (const Installer& installer : installers) {
    if (installer.package == package.name) {
      own = true;
      continue;
    }
    if (!extLib || !IsExtLib(installer.type))
      TL_THROW_TEXT(zERROR_PARAMETER, kAddOrigin, refused + "it is installed by package " + installer.package);
    if (installer.version != file.version) TL_THROW_TEXT(zERROR_PARAMETER, kAddOrigin, refused + OtherVersion(installer, file));
  }
  if (own || (extLib && (kept || !installers.empty()))) return;
  TL_THROW_TEXT(zERROR_PARAMETER, kAddOrigin, refused + "no package installed it");
}

// Whether the archive's script has a File entry of exactly that name.
bool ScriptNames(zXml doc, const std::string& destination) {
  for (zXmlItem item = zXml_FirstChild(doc, Bounded::Root(doc, kAddOrigin)); item; item = zXml_NextSibling(doc, item))
    if (std::string_view(zXml_ItemName(doc, item)) == "File" && zXml_HasAttribute(doc, item, "name") &&
        Bounded::Attribute(doc, item, "name", 512, kAddOrigin) == destination)
      return true;
  return false;
}

// An install path on a controller: "/" and names, none empty, "." or "..", so that it is written into
// the script as the one path it means.
bool IsNormalAbsolute(const std::string& path) {
  if (path.size() < 2 || path.front() != '/' || path.back() == '/') return false;
  size_t start = 1;
  while (start <= path.size()) {
    const size_t end = std::min(path.find('/', start), path.size());
    const std::string_view name(path.data() + start, end - start);
    if (name.empty() || name == "." || name == "..") return false;
    start = end + 1;
  }
  return true;
}

// The Destination of a file going into a host folder, relative to it, once the file may go there;
// `placed` gathers the files this package places during this run.
std::string CheckedHostFile(const ArchiveExtended& target, const HostFiles& hostFiles, const ZykPkgInfo& package,
                            const ZykPkgFile& file, std::set<std::string>& placed) {
  const std::string fileName = Bounded::FileName(file.sourcePath, 512, kAddOrigin);
  const std::string destination = CheckedHostDestination(
      target.path, file.destination.empty() ? TlZykUtils_GetDefaultDestination(file.platform, fileName) : file.destination,
      kAddOrigin);
  // The file it names as the system finds it, whatever the spelling: letter case and short names on
  // Windows give the same path.
  const auto real = ResolveTargetInside(target.path, destination);
  // The host's own files are no package's, whatever the package list says.
  if (const auto own = real ? hostFiles.find(*real) : hostFiles.end(); own != hostFiles.end())
    TL_THROW_TEXT(zERROR_PARAMETER, kAddOrigin, "Package " + package.name + " may not replace " + destination + ": " + own->second);
  std::error_code ec;
  if (real && fs::exists(fs::symlink_status(zApi::SystemPath(*real), ec))) {
    // Every record of the package list is resolved: the folder once, each folder on the way once.
    zApi::PathsInside resolver(target.path);
    const auto same = [&](const std::string& recorded) {
      return ResolveTargetInside(resolver, WithSlashes(recorded)) == real;
    };
    CheckReplaceable(package, file, *real, destination, placed, InstallersOf(target, same),
                     KeptAsExtLib(target, same));
  }
  if (real) placed.insert(*real);
  return destination;
}

// Puts one file record into the target; true when the file went in. `placed` gathers the files this
// package put in during this run.
bool AddFile(const ArchiveExtended& target, const HostFiles& hostFiles, const ZykPkgInfo& package,
             const ZykPkgFile& file, std::set<std::string>& placed, zXml script) {
  const std::string fileName = Bounded::FileName(file.sourcePath, 512, kAddOrigin);
  const std::string entryName = Bounded::Printf(512, kAddOrigin, "data/12345-%s", fileName.c_str());
  if (target.IsHostFolder()) {
    const std::string destination = CheckedHostFile(target, hostFiles, package, file, placed);
    if (zStrCompareLower(file.type.c_str(), "Resource") == 0) {
      // As long as the system takes it: the whole package was judged by that.
      const std::string full = HostPath(target.path, destination, kAddOrigin);
      const std::string folder = Bounded::Directory(full, full.size() + 1, kAddOrigin);
      errno = 0;
      const zStatus made = zDirectory_Exists(folder.c_str()) ? zOK : zDirectory_Create(folder.c_str());
      if (made != zOK) {
        const int error = errno;
        TL_THROW_TEXT(made, kAddOrigin,
                      "cannot create folder " + Shown(folder) + (error ? ": " + zApi::ErrorText(error) : std::string()));
      }
    }
    RecordPending(target, package, file, destination);
    return TlZykUtil_InjectFile(file.realPath, destination, target.path);
  }
  const std::string destination =
      file.destination.empty() ? TlZykUtils_GetDefaultDestination(file.platform, fileName) : file.destination;
  const ControllerList* models = ControllersOf(file.platform);
  if (!models) return false;
  if (!IsNormalAbsolute(destination))
    TL_THROW_TEXT(zERROR_PARAMETER, kAddOrigin,
                  "Destination is not an absolute path without \".\" or \"..\": " + destination);
  // The data entry is shared only by the same external library: its other users ship it as such.
  if (const auto sharing = SameEntryInstallers(target, package.name, entryName); !sharing.empty()) {
    for (const Installer& other : sharing) {
      const std::string shown = "File " + fileName + " of package " + package.name;
      if (!IsExtLib(file.type) || !IsExtLib(other.type))
        TL_THROW_TEXT(zERROR_PARAMETER, kAddOrigin, shown + " is already installed by package " + other.package);
      if (other.version != file.version) TL_THROW_TEXT(zERROR_PARAMETER, kAddOrigin, shown + ": " + OtherVersion(other, file));
    }
  }
  if (ScriptNames(script, destination)) {
    const auto same = [&](const std::string& recorded) { return recorded == destination; };
    CheckReplaceable(package, file, destination, destination, placed, InstallersOf(target, same),
                     KeptAsExtLib(target, same));
  }
  placed.insert(destination);
  // Controller file systems tell letter case apart: "/BOOT/KERNEL" is not "/boot/kernel".
  TlZykUtil_InjectFile(file.realPath, entryName, destination, *models, target.archive.Get(), script, false);
  Out(LoadedLine(file.platform) + Shown(file.sourcePath));
  return true;
}

} // namespace

bool TlZykUtils_AddPackages(const ArchiveExtended& target, const std::vector<ZykPkgInfo>& packages) {
  bool changed = false;
  zXml unified = target.manifest.Get();
  const HostFiles hostFiles = target.IsHostFolder() && !packages.empty() ? HostOwnFiles(target.path) : HostFiles();
  // An archive's script is read once and written back once the files are in.
  Tl::Object script;
  bool scriptChanged = false;
  if (!target.IsHostFolder() && !packages.empty()) {
    try {
      script = LoadScript(target.archive.Get(), kAddOrigin);
    } catch (...) {
      Err("TlZykUtil: Failed injecting files into upgrade package.");
      throw;
    }
  }
  for (const ZykPkgInfo& package : packages) {
    const char* versionOrigin = "ArchiveExtended::Version";
    const std::string version = Bounded::Text(
        unified, Bounded::Child(unified, Bounded::Root(unified, versionOrigin), "BeVersion", versionOrigin), 128,
        versionOrigin);
    if (package.beVersion != "*" && package.beVersion != version) {
      Err("TlZykUtil: ERROR - Version for Upgrade package != Zyk Package ");
      Err("TlZykUtil: ERROR - " + version + " != " + package.name + "(" + package.beVersion + ")");
      continue;
    }
    // A file listed again is the same file.
    const auto once = [&target, &package] {
      std::set<std::tuple<std::string, std::string, std::string>> seen;
      std::vector<const ZykPkgFile*> files;
      for (const ZykPkgFile& file : package.files)
        if (Fits(file.platform, target) && seen.emplace(file.platform, file.sourcePath, file.destination).second)
          files.push_back(&file);
      return files;
    }();
    // A host folder takes the files one by one: every one is checked before the first goes in, so that
    // a refused package leaves nothing behind.
    if (target.IsHostFolder()) {
      std::set<std::string> placing;
      // Windows takes two Destinations that differ only in letter case for one file, Linux for two.
      std::map<std::string, std::string> spellings;
      for (const ZykPkgFile* file : once) {
        const std::string destination = CheckedHostFile(target, hostFiles, package, *file, placing);
        const auto [met, added] = spellings.emplace(zApi::FoldedName(destination), destination);
        if (!added && met->second != destination)
          TL_THROW_TEXT(zERROR_PARAMETER, kAddOrigin,
                        "Package " + package.name + " lists " + met->second + " and " + destination +
                            ": one file where letter case is not told apart (Windows)");
      }
    }
    std::vector<zXmlItem> injected;
    std::set<std::string> placed;
    for (const ZykPkgFile* each : once) {
      const ZykPkgFile& file = *each;
      // A folder copy skipped for a missing folder still counts as a change, but is not recorded.
      if (AddFile(target, hostFiles, package, file, placed, script.Get())) {
        injected.push_back(file.element);
        scriptChanged = scriptChanged || !target.IsHostFolder();
      }
      changed = true;
    }
    TL_CHECK(TlZykUtils_CopyZykAppEntry(package, unified, injected), kAddOrigin);
    DropPending(unified, package.name);
  }
  if (scriptChanged) {
    try {
      StoreScript(target.archive.Get(), script.Get(), kAddOrigin);
    } catch (...) {
      Err("TlZykUtil: Failed injecting files into upgrade package.");
      throw;
    }
  }
  return changed;
}

zStatus TlZykUtils_CopyZykAppEntry(const ZykPkgInfo& package, zXml unified, const std::vector<zXmlItem>& injected) {
  zXml manifest = package.manifest.Get();
  zXmlItem app = nullptr;
  zStatus status = zXml_FindPath(manifest, nullptr, "ZykAppPackage/ZykApp", &app);
  if (status != zOK) return status;
  char name[128] = {};
  if ((status = zXml_Attribute(manifest, app, "name", name, sizeof name)) != zOK) return status;
  if ((status = TlZykUtils_RemoveZykAppEntry(unified, name)) != zOK) return status;
  zXmlItem root = nullptr;
  zXmlItem entry = nullptr;
  if ((status = zXml_FindRoot(unified, &root)) != zOK) return status;
  if ((status = zXml_AddItem(unified, root, "ZykApp", &entry)) != zOK) return status;
  if ((status = zXml_SetAttribute(unified, entry, "name", name)) != zOK) return status;
  for (zXmlItem file : injected) {
    zXmlItem copy = nullptr;
    if ((status = zXml_CopyItem(unified, entry, manifest, file, &copy)) != zOK) return status;
  }
  return zOK;
}

zStatus TlZykUtils_RemoveZykAppEntry(zXml unified, const std::string& name) {
  zXmlItem package = nullptr;
  zStatus status = zXml_FindChild(unified, nullptr, "ZykAppPackage", &package);
  if (status != zOK) return status;
  std::vector<zXmlItem> marked;
  for (zXmlItem app = zXml_FirstChild(unified, package); app; app = zXml_NextSibling(unified, app)) {
    if (std::string_view(zXml_ItemName(unified, app)) != "ZykApp") continue;
    char stored[128] = {};
    if ((status = zXml_Attribute(unified, app, "name", stored, sizeof stored)) != zOK) return status;
    if (name == stored) marked.push_back(app);
  }
  for (zXmlItem app : marked)
    if ((status = zXml_DeleteItem(unified, app)) != zOK) return status;
  return zOK;
}

} // namespace TlZykUtil

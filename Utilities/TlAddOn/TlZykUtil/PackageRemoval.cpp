// Removing packages from a target: their files, their script entries and their package-list entries.
#include <Tl/Exception.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <zApi/zFile.h>
#include <zApi/zPathInside.h>
#include <zApi/zString.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

#include "Bounded.h"
#include "Editing.h"
#include "HostFolder.h"
#include "Output.h"
#include "PathSafety.h"
#include "ScriptXml.h"

namespace TlZykUtil {

namespace {

constexpr const char* kRemoveOrigin = "TlZykUtils_RemovePackages";

std::string OptionalText(zXml xml, zXmlItem parent, const char* name) {
  zXmlItem item = Bounded::OptionalChild(xml, parent, name, kRemoveOrigin);
  return item ? Bounded::Text(xml, item, 512, kRemoveOrigin) : std::string();
}

bool Removable(const std::string& type) {
  return zStrCompareLower(type.c_str(), "ZykApp") == 0 || zStrCompareLower(type.c_str(), "Resource") == 0;
}

// The install path that removal deletes for a File record: its Destination, or for an empty one the
// default built from its Source's file name (none on a host folder: that fails, naming why).
std::string RemovalDestination(const std::string& platform, zXml unified, zXmlItem file, const char* origin) {
  zXmlItem destinationItem = Bounded::OptionalChild(unified, file, "Destination", origin);
  std::string destination = destinationItem ? Bounded::Text(unified, destinationItem, 512, origin) : std::string();
  if (!destination.empty()) return destination;
  const std::string source = Bounded::Text(unified, Bounded::Child(unified, file, "Source", origin), 512, origin);
  return TlZykUtils_GetDefaultDestination(platform, Bounded::FileName(source, 512, origin));
}

// Who holds each file of a target, by what names it: the path the system resolves in a host folder (so
// that letter case and short names meet), the install path in an archive. Built once, so that judging a
// package's files costs one resolution per record; the host folder's own path is resolved once, and
// each folder on the way once for all the records below it.
class Holders {
public:
  explicit Holders(const ArchiveExtended& target)
      : target_(target), resolver_(std::make_unique<zApi::PathsInside>(target.path)) {
    // Whatever a package list says, these are no package's.
    if (target.IsHostFolder()) holders_ = HostOwnFiles(target.path);
    zXml unified = target.manifest.Get();
    for (zXmlItem item = zXml_FirstChild(unified, Bounded::Root(unified, kRemoveOrigin)); item;
         item = zXml_NextSibling(unified, item)) {
      const std::string_view element = zXml_ItemName(unified, item);
      if (element == "ZykApp") {
        const std::string package = Bounded::Attribute(unified, item, "name", 128, kRemoveOrigin);
        for (zXmlItem file = zXml_FirstChild(unified, item); file; file = zXml_NextSibling(unified, file))
          if (const auto key = Key(RecordedDestination(unified, file)))
            packages_.emplace(*key, package);
      } else if (element == kPendingFile && zXml_HasAttribute(unified, item, "package")) {
        if (const auto key = Key(Bounded::Attribute(unified, item, "destination", 512, kRemoveOrigin)))
          packages_.emplace(*key, Bounded::Attribute(unified, item, "package", 128, kRemoveOrigin));
      } else if (element == kKeptExtLib && zXml_HasAttribute(unified, item, "destination")) {
        if (const auto key = Key(Bounded::Attribute(unified, item, "destination", 512, kRemoveOrigin)))
          holders_.emplace(*key, "it is an external library kept for other packages");
      }
    }
  }

  // A File record's install path: its Destination, on an archive the default one for an empty text.
  std::string RecordedDestination(zXml unified, zXmlItem file) const {
    std::string destination = OptionalText(unified, file, "Destination");
    if (!destination.empty() || target_.IsHostFolder()) return destination;
    const std::string source = OptionalText(unified, file, "Source");
    if (source.empty()) return {};
    return TlZykUtils_GetDefaultDestination(target_.platform, Bounded::FileName(source, 512, kRemoveOrigin));
  }

  // The key of an install path; nothing where it names no file of the target.
  std::optional<std::string> Key(const std::string& destination) const {
    if (destination.empty()) return std::nullopt;
    if (!target_.IsHostFolder()) return destination;
    return ResolveTargetInside(*resolver_, WithSlashes(destination));
  }

  // Why `package` may not delete the file of that key: another holder of it; "" when none.
  std::string Other(const std::string& key, const std::string& package) const {
    if (const auto it = holders_.find(key); it != holders_.end()) return it->second;
    for (auto [it, end] = packages_.equal_range(key); it != end; ++it)
      if (it->second != package) return "it is installed by package " + it->second;
    return {};
  }

private:
  const ArchiveExtended& target_;
  std::unique_ptr<zApi::PathsInside> resolver_;
  std::map<std::string, std::string> holders_;       // host files and kept libraries: why they stay
  std::multimap<std::string, std::string> packages_; // the packages that list a file
};

// The archive's script entry of that install path, as removal finds it: its source, or nothing.
std::optional<std::string> ScriptSource(zXml doc, const std::string& destination) {
  for (zXmlItem item = zXml_FirstChild(doc, Bounded::Root(doc, kRemoveOrigin)); item; item = zXml_NextSibling(doc, item))
    if (std::string_view(zXml_ItemName(doc, item)) == "File" &&
        Bounded::Attribute(doc, item, "name", 256, kRemoveOrigin) == destination)
      return zXml_HasAttribute(doc, item, "source") ? Bounded::Attribute(doc, item, "source", 256, kRemoveOrigin)
                                                     : std::string();
  return std::nullopt;
}

// Removal takes only what adding would let the package replace: a file that its package list entry
// names, by the path the system resolves, and that is neither a file of the host nor another package's.
// In an archive the script entry must also hold the bytes the package put there, not the firmware's own
// file of that name. Every file of every package is judged before the first goes.
void CheckRemovable(const ArchiveExtended& target, const Holders& holders, zXml script, zXmlItem app,
                    const std::string& package) {
  zXml unified = target.manifest.Get();
  for (zXmlItem file = zXml_FirstChild(unified, app); file; file = zXml_NextSibling(unified, file)) {
    if (!zXml_HasAttribute(unified, file, "type") ||
        !Removable(Bounded::Attribute(unified, file, "type", 32, kRemoveOrigin)))
      continue;
    // Found as the removal finds it, failing as it would, before the first file goes.
    std::string destination = RemovalDestination(target.platform, unified, file, "TlZykUtil_RemoveZykAppFiles");
    const std::string refused = "Package " + package + " may not delete ";
    std::optional<std::string> key;
    if (target.IsHostFolder()) {
      destination = CheckedHostDestination(target.path, destination, kRemoveOrigin);
      key = holders.Key(destination);
      std::error_code ec;
      if (!key || !std::filesystem::exists(std::filesystem::symlink_status(zApi::SystemPath(*key), ec))) continue;
    } else {
      const auto source = ScriptSource(script, destination);
      if (!source) continue;
      const std::string name = OptionalText(unified, file, "Source");
      const std::string own = name.empty() ? std::string() : "data/12345-" + Bounded::FileName(name, 512, kRemoveOrigin);
      if (*source != own)
        TL_THROW_TEXT(zERROR_PARAMETER, kRemoveOrigin,
                      refused + destination + ": its entry holds " + (source->empty() ? "no data" : *source) +
                          ", not this package's file");
      key = destination;
    }
    if (const std::string other = holders.Other(*key, package); !other.empty())
      TL_THROW_TEXT(zERROR_PARAMETER, kRemoveOrigin, refused + destination + ": " + other);
  }
}

} // namespace

bool IsExtLib(const std::string& type) { return zStrCompareLower(type.c_str(), "ExtLib") == 0; }

void KeepExtLib(zXml unified, const std::string& destination, const char* origin) {
  zXmlItem root = Bounded::Root(unified, origin);
  for (zXmlItem item = zXml_FirstChild(unified, root); item; item = zXml_NextSibling(unified, item))
    if (std::string_view(zXml_ItemName(unified, item)) == kKeptExtLib && zXml_HasAttribute(unified, item, "destination") &&
        Bounded::Attribute(unified, item, "destination", 512, origin) == destination)
      return;
  zXmlItem kept = nullptr;
  TL_CHECK(zXml_AddItem(unified, root, kKeptExtLib, &kept), origin);
  TL_CHECK(zXml_SetAttribute(unified, kept, "destination", destination.c_str()), origin);
}

bool TlZykUtils_RemovePackages(const ArchiveExtended& target, const std::vector<std::string>& names) {
  constexpr const char* origin = "TlZykUtils_RemovePackages";
  if (names.empty()) return false;
  zXml unified = target.manifest.Get();
  zXmlItem root = Bounded::Root(unified, origin);
  std::vector<std::pair<zXmlItem, std::string>> marked;
  for (const std::string& name : names) {
    bool found = false;
    for (zXmlItem app = zXml_FirstChild(unified, root); app; app = zXml_NextSibling(unified, app)) {
      if (std::string_view(zXml_ItemName(unified, app)) != "ZykApp") continue;
      if (Bounded::Attribute(unified, app, "name", 128, origin) != name) continue;
      found = true;
      // A name listed twice removes its package once.
      if (std::find_if(marked.begin(), marked.end(), [app](const auto& m) { return m.first == app; }) == marked.end())
        marked.emplace_back(app, name);
    }
    if (!found)
      TL_THROW_TEXT(zERROR_UNAVAILABLE, origin,
                    Bounded::Printf(128, origin, "Package %s not found in archive", name.c_str()));
  }
  // An archive's script is read once, for judging and removing, and written back once.
  const Tl::Object script = target.IsHostFolder() ? Tl::Object() : LoadScript(target.archive.Get(), origin);
  {
    const Holders holders(target);
    for (const auto& [app, name] : marked) CheckRemovable(target, holders, script.Get(), app, name);
  }
  for (const auto& [app, name] : marked) {
    Out("");
    Out("\tTlZykUtil: Remove Package: " + name);
    TlZykUtil_RemoveZykAppFiles(target, script.Get(), unified, app, target.platform, name);
  }
  if (!target.IsHostFolder()) StoreScript(target.archive.Get(), script.Get(), origin);
  for (const auto& marking : marked) TL_CHECK(zXml_DeleteItem(unified, marking.first), origin);
  return true;
}

void TlZykUtil_RemoveZykAppFiles(const ArchiveExtended& target, zXml script, zXml unified, zXmlItem zykApp,
                                 const std::string& platform, const std::string& /*packageName*/) {
  constexpr const char* origin = "TlZykUtil_RemoveZykAppFiles";
  for (zXmlItem file = zXml_FirstChild(unified, zykApp); file; file = zXml_NextSibling(unified, file)) {
    // Without a type nobody can tell the file is ours to remove.
    if (!zXml_HasAttribute(unified, file, "type")) continue;
    const std::string type = Bounded::Attribute(unified, file, "type", 32, origin);
    if (IsExtLib(type)) {
      // Stays for other packages, and a later package that ships it may take it over.
      zXmlItem destinationItem = Bounded::OptionalChild(unified, file, "Destination", origin);
      std::string destination = destinationItem ? Bounded::Text(unified, destinationItem, 512, origin) : std::string();
      if (destination.empty() && !target.IsHostFolder()) {
        zXmlItem source = Bounded::OptionalChild(unified, file, "Source", origin);
        if (!source) continue;
        destination = TlZykUtils_GetDefaultDestination(platform, Bounded::FileName(Bounded::Text(unified, source, 512, origin), 512, origin));
      }
      if (!destination.empty()) KeepExtLib(unified, destination, origin);
      continue;
    }
    if (zStrCompareLower(type.c_str(), "ZykApp") != 0 && zStrCompareLower(type.c_str(), "Resource") != 0) continue;
    // The same default as when the file was added: from the file name of its source.
    TlZykUtil_RemoveFile(target, script, RemovalDestination(platform, unified, file, origin));
  }
}

void TlZykUtil_RemoveFile(const ArchiveExtended& target, zXml script, const std::string& destination) {
  constexpr const char* origin = "TlZykUtil_RemoveFile";
  try {
    if (!target.IsHostFolder()) {
      const auto removed = RemoveScriptFile(script, destination);
      if (!removed) {
        Out("Skipping File: " + destination + " - Not Found");
        return;
      }
      if (!removed->stillUsed) TL_CHECK(zArchive_DeleteFile(target.archive.Get(), removed->source.c_str()), origin);
      return;
    }
    const std::string relative = CheckedHostDestination(target.path, destination, origin);
    const std::string path = HostPath(target.path, relative, origin);
    errno = 0;
    const zStatus status = zFile_Delete(path.c_str());
    if (status == zERROR_NOT_FOUND) {
      Out("Skipping File: " + Shown(path) + " - Not Found");
      return;
    }
    if (status != zOK) {
      const int error = errno;
      TL_THROW_TEXT(status, origin, "cannot delete " + Shown(path) + (error ? ": " + zApi::ErrorText(error) : std::string()));
    }
  } catch (...) {
    Err("TlZykUtil: Failed Removing file from upgrade package: " + destination + ".");
    throw;
  }
}

std::optional<RemovedScriptFile> RemoveScriptFile(zXml script, const std::string& fileName) {
  constexpr const char* origin = "TlZykUtils_ScriptXmlRemoveAndGetSource";
  std::optional<RemovedScriptFile> removed;
  for (zXmlItem item = zXml_FirstChild(script, Bounded::Root(script, origin)); item;
       item = zXml_NextSibling(script, item)) {
    if (std::string_view(zXml_ItemName(script, item)) != "File") continue;
    if (Bounded::Attribute(script, item, "name", 256, origin) != fileName) continue;
    removed = RemovedScriptFile{Bounded::Attribute(script, item, "source", 256, origin), false};
    TL_CHECK(zXml_DeleteItem(script, item), origin);
    break;
  }
  if (removed) removed->stillUsed = ScriptUsesSource(script, removed->source, origin);
  return removed;
}

std::optional<RemovedScriptFile> TlZykUtils_ScriptXmlRemoveAndGetSource(zArchive archive, const std::string& fileName) {
  constexpr const char* origin = "TlZykUtils_ScriptXmlRemoveAndGetSource";
  Tl::Object script = LoadScript(archive, origin);
  const auto removed = RemoveScriptFile(script.Get(), fileName);
  StoreScript(archive, script.Get(), origin);
  return removed;
}

} // namespace TlZykUtil

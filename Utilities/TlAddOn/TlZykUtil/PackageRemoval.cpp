// Removing packages from a target: their files, their script entries and their package-list entries.
#include <Tl/Exception.h>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <zApi/zFile.h>
#include <zApi/zString.h>
#include <zApi/zWholeFile.h>

#include "Bounded.h"
#include "Editing.h"
#include "HostFolder.h"
#include "Output.h"
#include "ScriptXml.h"

namespace TlZykUtil {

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
  std::vector<zXmlItem> marked;
  for (const std::string& name : names) {
    bool found = false;
    for (zXmlItem app = zXml_FirstChild(unified, root); app; app = zXml_NextSibling(unified, app)) {
      if (std::string_view(zXml_ItemName(unified, app)) != "ZykApp") continue;
      if (Bounded::Attribute(unified, app, "name", 128, origin) != name) continue;
      found = true;
      // A name listed twice removes its package once.
      if (std::find(marked.begin(), marked.end(), app) != marked.end()) continue;
      Out("");
      Out("\tTlZykUtil: Remove Package: " + name);
      TlZykUtil_RemoveZykAppFiles(target, unified, app, target.platform, name);
      marked.push_back(app);
    }
    if (!found)
      TL_THROW_TEXT(zERROR_UNAVAILABLE, origin,
                    Bounded::Printf(128, origin, "Package %s not found in archive", name.c_str()));
  }
  for (zXmlItem app : marked) TL_CHECK(zXml_DeleteItem(unified, app), origin);
  return true;
}

void TlZykUtil_RemoveZykAppFiles(const ArchiveExtended& target, zXml unified, zXmlItem zykApp,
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
    zXmlItem destinationItem = Bounded::OptionalChild(unified, file, "Destination", origin);
    std::string destination = destinationItem ? Bounded::Text(unified, destinationItem, 512, origin) : std::string();
    if (destination.empty()) {
      // The same default as when the file was added: from the file name of its source.
      const std::string source = Bounded::Text(unified, Bounded::Child(unified, file, "Source", origin), 512, origin);
      destination = TlZykUtils_GetDefaultDestination(platform, Bounded::FileName(source, 512, origin));
    }
    TlZykUtil_RemoveFile(target, destination);
  }
}

void TlZykUtil_RemoveFile(const ArchiveExtended& target, const std::string& destination) {
  constexpr const char* origin = "TlZykUtil_RemoveFile";
  try {
    if (!target.IsHostFolder()) {
      const auto removed = TlZykUtils_ScriptXmlRemoveAndGetSource(target.archive.Get(), destination);
      if (!removed) {
        Out("Skipping File: " + destination + " - Not Found");
        return;
      }
      if (!removed->stillUsed) TL_CHECK(zArchive_DeleteFile(target.archive.Get(), removed->source.c_str()), origin);
      return;
    }
    const std::string relative = CheckedHostDestination(target.path, destination, origin);
    const std::string path = Bounded::Combine(target.path, relative, 512, origin);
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

std::optional<RemovedScriptFile> TlZykUtils_ScriptXmlRemoveAndGetSource(zArchive archive, const std::string& fileName) {
  constexpr const char* origin = "TlZykUtils_ScriptXmlRemoveAndGetSource";
  Tl::Object script = LoadScript(archive, origin);
  zXml doc = script.Get();
  std::optional<RemovedScriptFile> removed;
  for (zXmlItem item = zXml_FirstChild(doc, Bounded::Root(doc, origin)); item; item = zXml_NextSibling(doc, item)) {
    if (std::string_view(zXml_ItemName(doc, item)) != "File") continue;
    if (Bounded::Attribute(doc, item, "name", 256, origin) != fileName) continue;
    removed = RemovedScriptFile{Bounded::Attribute(doc, item, "source", 256, origin), false};
    TL_CHECK(zXml_DeleteItem(doc, item), origin);
    break;
  }
  if (removed) removed->stillUsed = ScriptUsesSource(doc, removed->source, origin);
  StoreScript(archive, doc, origin);
  return removed;
}

} // namespace TlZykUtil

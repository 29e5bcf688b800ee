// Putting one file into a target: an archive entry with its "script.xml" File entry, or a file copy
// into a host folder.
#include <Tl/Exception.h>
#include <cerrno>
#include <cstring>
#include <zApi/zFile.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>
#include <zApi/zWholeFile.h>

#include "ArchiveExtended.h"
#include "Bounded.h"
#include "Editing.h"
#include "HostFolder.h"
#include "Output.h"
#include "ScriptXml.h"

namespace TlZykUtil {

namespace {

// With ignoreCase the names are compared in lower case; otherwise they must match byte for byte.
bool SameName(const std::string& a, const std::string& b, bool ignoreCase) {
  return ignoreCase ? zStrCompareLower(a.c_str(), b.c_str()) == 0 : a == b;
}

// A data entry belongs to one installed file. An element that names the entry but is not replaced by
// this injection still needs the bytes, so writing new ones under that name would change its file.
void CheckEntryFree(zXml script, const std::string& entryName, const std::string& fileName, bool ignoreCase,
                    const char* origin) {
  // Any child of the root that has a source attribute is looked at, whatever its element name.
  for (zXmlItem item = zXml_FirstChild(script, Bounded::Root(script, origin)); item;
       item = zXml_NextSibling(script, item)) {
    if (!zXml_HasAttribute(script, item, "source")) continue;
    if (Bounded::Attribute(script, item, "source", 512, origin) != entryName) continue;
    const bool replaced = zXml_HasAttribute(script, item, "name") &&
                          SameName(Bounded::Attribute(script, item, "name", 512, origin), fileName, ignoreCase);
    // For example, if "data/12345-a.so" is used by the File "/lib/x" and this call injects
    // "/lib/y", the call throws before anything is deleted.
    if (!replaced)
      TL_THROW_TEXT(zERROR_PARAMETER, origin,
                    "Archive entry " + entryName + " is already used by another file than " + fileName);
  }
}

} // namespace

// Matching entries are first collected and only then deleted, so the sibling walk never steps from
// an item that is already gone. Entries without a source are left in place.
zStatus TlZykUtil_DeletePreviousFiles(zXml script, zArchive archive, const std::string& fileName, bool ignoreCase) {
  constexpr const char* origin = "TlZykUtil_DeletePreviousFiles";
  zXmlItem root = Bounded::Root(script, origin);
  zXmlItem first = Bounded::Child(script, root, "File", origin);
  std::vector<std::pair<zXmlItem, std::string>> marked;
  for (zXmlItem item = first; item; item = zXml_NextSibling(script, item)) {
    if (!zXml_HasAttribute(script, item, "name")) continue;
    if (!SameName(Bounded::Attribute(script, item, "name", 512, origin), fileName, ignoreCase)) continue;
    if (!zXml_HasAttribute(script, item, "source")) continue;
    marked.emplace_back(item, Bounded::Attribute(script, item, "source", 512, origin));
  }
  for (const auto& [item, source] : marked) TL_CHECK(zXml_DeleteItem(script, item), origin);
  // Bytes go only with the last File entry that names them.
  for (const auto& [item, source] : marked)
    if (!ScriptUsesSource(script, source, origin)) TL_CHECK(zArchive_DeleteFile(archive, source.c_str()), origin);
  // Every failure throws through TL_CHECK, so a return always means zOK.
  return zOK;
}

void TlZykUtil_InjectFile(const std::string& libraryPath, const std::string& entryName, const std::string& fileName,
                          const ControllerList& models, zArchive archive, bool ignoreCase) {
  constexpr const char* origin = "TlZykUtil_InjectFile";
  // The script is written back only when the injection returns; an exception skips StoreScript.
  // The inner call has no try of its own here because it writes its own failure line.
  Tl::Object script;
  try {
    script = LoadScript(archive, origin);
  } catch (...) {
    Err("TlZykUtil: Failed injecting files into upgrade package.");
    throw;
  }
  TlZykUtil_InjectFile(libraryPath, entryName, fileName, models, archive, script.Get(), ignoreCase);
  try {
    StoreScript(archive, script.Get(), origin);
  } catch (...) {
    Err("TlZykUtil: Failed injecting files into upgrade package.");
    throw;
  }
}

void TlZykUtil_InjectFile(const std::string& libraryPath, const std::string& entryName, const std::string& fileName,
                          const ControllerList& models, zArchive archive, zXml script, bool ignoreCase) {
  constexpr const char* origin = "TlZykUtil_InjectFile";
  try {
    // The check comes before the deletion, so a refusal leaves the script and the archive
    // untouched.
    CheckEntryFree(script, entryName, fileName, ignoreCase, origin);
    TlZykUtil_DeletePreviousFiles(script, archive, fileName, ignoreCase);

    zXmlItem root = Bounded::Root(script, origin);
    zXmlItem file = nullptr;
    zXmlItem anyOf = nullptr;
    TL_CHECK(zXml_AddItem(script, root, "File", &file), origin);
    TL_CHECK(zXml_SetAttribute(script, file, "name", fileName.c_str()), origin);
    TL_CHECK(zXml_SetAttribute(script, file, "source", entryName.c_str()), origin);
    // One Or holding an Eq on "Controller" for each model, which limits the file to those
    // controllers.
    TL_CHECK(zXml_AddItem(script, file, "Or", &anyOf), origin);
    for (const std::string& model : models) {
      zXmlItem eq = nullptr;
      TL_CHECK(zXml_AddItem(script, anyOf, "Eq", &eq), origin);
      TL_CHECK(zXml_SetAttribute(script, eq, "property", "Controller"), origin);
      TL_CHECK(zXml_SetAttribute(script, eq, "value", model.c_str()), origin);
    }
    // Libraries can be large: the container copies the file to the saved one without reading it in.
    TL_CHECK(zArchive_DeleteFile(archive, entryName.c_str()), origin);
    // errno is cleared so that a stale value is not reported, and it is saved straight after the
    // failure before other calls can change it.
    errno = 0;
    if (const zStatus added = zArchive_AddFile(archive, entryName.c_str(), libraryPath.c_str()); added != zOK) {
      const int error = errno;
      if (IsSpecialFile(libraryPath)) TL_THROW_TEXT(added, origin, "cannot read " + Shown(libraryPath) + ": not a regular file");
      TL_THROW_TEXT(added, origin, "cannot read " + Shown(libraryPath) + (error ? ": " + zApi::ErrorText(error) : std::string()));
    }
  } catch (...) {
    Err("TlZykUtil: Failed injecting files into upgrade package.");
    throw;
  }
}

bool TlZykUtil_InjectFile(const std::string& libraryPath, const std::string& destination, const std::string& folder) {
  constexpr const char* origin = "TlZykUtil_InjectFile";
  try {
    // HostPath throws when the whole path is longer than the system takes.
    const std::string target = HostPath(folder, destination, origin);
    const std::string targetFolder = Bounded::Directory(target, target.size() + 1, origin);
    // A missing folder is not created; the file is skipped and the caller gets false.
    if (!zDirectory_Exists(targetFolder.c_str())) {
      Out("Directory does not exists (\"" + Shown(target) + "\"), skipping file.");
      return false;
    }
    RemoveStaleTemporariesBeside(target);
    errno = 0;
    if (const zStatus copied = zFile_Copy(libraryPath.c_str(), target.c_str()); copied != zOK) {
      const int error = errno;
      TL_THROW_TEXT(copied, origin,
                    "cannot copy " + Shown(libraryPath) + " to " + Shown(target) +
                        (error ? ": " + zApi::ErrorText(error) : std::string()));
    }
    Out("TlZykUtil:    - Loaded file for Windows: " + Shown(destination));
    return true;
  } catch (const std::exception& e) {
    Err(std::string("TlZykUtil: Failed injecting files into User Tools package: ") + e.what());
    throw;
  }
}

} // namespace TlZykUtil

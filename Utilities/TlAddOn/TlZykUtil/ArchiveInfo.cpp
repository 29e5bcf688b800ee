// What a loaded target is: platform, back-end version and unified manifest.
#include <Tl/Exception.h>
#include <string_view>

#include "ArchiveExtended.h"
#include "Bounded.h"
#include "Controllers.h"
#include "HostFolder.h"
#include "HostVersion.h"
#include "Output.h"
#include "ScriptXml.h"

namespace TlZykUtil {

namespace {

// The data of an archive entry, by its size.
std::string_view EntryText(zArchive archive, zSize index) {
  // The view covers exactly the entry's stored size and carries no terminating zero. It stays
  // usable only as long as the archive keeps that entry.
  return {static_cast<const char*>(zArchive_FileData(archive, index)), zArchive_FileSize(archive, index)};
}

// Builds a new manifest holding only a ZykAppPackage root with BeVersion and Platform children. It
// is used when a target has no package list of its own. Each call is checked, so any failure
// throws with the caller's origin.
Tl::Object NewManifest(const std::string& version, const std::string& platform, const char* origin) {
  Tl::Object doc;
  TL_CHECK(zXml_Construct(doc.Out(), nullptr), origin);
  zXmlItem root = nullptr;
  zXmlItem item = nullptr;
  TL_CHECK(zXml_AddItem(doc.Get(), nullptr, "ZykAppPackage", &root), origin);
  TL_CHECK(zXml_AddItem(doc.Get(), root, "BeVersion", &item), origin);
  TL_CHECK(zXml_SetItemText(doc.Get(), item, version.c_str()), origin);
  TL_CHECK(zXml_AddItem(doc.Get(), root, "Platform", &item), origin);
  TL_CHECK(zXml_SetItemText(doc.Get(), item, platform.c_str()), origin);
  return doc;
}

} // namespace

std::string TlZykUtils_GetArchivePlatform(zArchive archive) {
  constexpr const char* origin = "TlZykUtils_GetArchivePlatform";
  zSize index = 0;
  TL_CHECK(zArchive_Find(archive, "script.xml", &index), origin);
  const std::string_view text = EntryText(archive, index);
  // This is a plain substring search over the raw script text. Platforms are tried in table order
  // and the first model found decides. Example: a script that mentions "Orimb-Lite" matches
  // "Orimb" first and answers "linux_arm7".
  for (const PlatformControllers& p : ArchivePlatforms())
    for (const std::string& model : p.models)
      if (text.find(model) != std::string_view::npos) return p.platform;
  TL_THROW_TEXT(zERROR_NOT_FOUND, origin, "Could not determine platform");
}

std::string TlZykUtils_GetArchiveVersion(zArchive archive) {
  constexpr const char* origin = "TlZykUtils_GetArchiveVersion";
  const Tl::Object script = LoadScript(archive, origin);
  // A missing Version element throws zERROR_UNAVAILABLE instead of the "Missing element" text. Its
  // value attribute may hold at most 127 characters.
  zXmlItem version = Bounded::OptionalChild(script.Get(), Bounded::Root(script.Get(), origin), "Version", origin);
  if (!version) TL_THROW_TEXT(zERROR_UNAVAILABLE, origin, "Could not retrieve Pryx BE version");
  return Bounded::Attribute(script.Get(), version, "value", 128, origin);
}

Tl::Object TlZykUtils_GetUnifiedManifest(zArchive archive, const std::string& /*archiveFileName*/) {
  constexpr const char* origin = "TlZykUtils_GetUnifiedManifest";
  zSize index = 0;
  const zStatus status = zArchive_Find(archive, "zykPackages.xml", &index);
  // An archive's own zykPackages.xml is used as it is. Only zERROR_NOT_FOUND leads to building a
  // new manifest, and any other find status throws.
  if (status == zOK) {
    Tl::Object doc;
    TL_CHECK(zXml_LoadBytes(doc.Out(), zArchive_FileData(archive, index), zArchive_FileSize(archive, index), nullptr),
             origin);
    return doc;
  }
  if (status != zERROR_NOT_FOUND) TL_THROW(status, origin);
  // The platform is read first, so a script that names no known model throws before the version is
  // looked at.
  const std::string platform = TlZykUtils_GetArchivePlatform(archive);
  const std::string version = TlZykUtils_GetArchiveVersion(archive);
  return NewManifest(version, platform, origin);
}

Tl::Object TlZykUtils_GetUnifiedManifest(const std::string& folderPath) {
  constexpr const char* origin = "TlZykUtils_GetUnifiedManifest";
  const std::string path = HostManifestPath(folderPath);
  Tl::Object doc;
  // A missing manifest file gives a new one with platform "win" and the host version. Any other
  // load failure throws with the path and the parser's last error.
  const zStatus status = zXml_Load(doc.Out(), path.c_str(), nullptr);
  if (status == zOK) return doc;
  if (status != zERROR_NOT_FOUND) TL_THROW_TEXT(status, origin, Shown(path) + ": " + zXml_LastError());
  return NewManifest(TlZykUtils_GetHostVersion(folderPath), "win", origin);
}

} // namespace TlZykUtil

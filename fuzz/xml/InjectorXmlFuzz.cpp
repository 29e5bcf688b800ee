// The injector's XML documents on any bytes: the same document read as an update configuration, a
// package manifest, a unified manifest (package list) and an archive's script. Refusals are exceptions
// (the program's modes turn them into a failure line) or a status; nothing crashes, and what the
// readers leave saves and loads again.
#include <cstdlib>
#include <exception>
#include <string>
#include <vector>

#include <Tl/Exception.h>
#include <Tl/Object.h>
#include <zApi/zArray.h>
#include <zApi/zXml.h>
#include <zOrvex/zArchive.h>
#include <zOrvex/zFsLib.h>

#include "../FuzzFile.h"
#include "Bounded.h"
#include "Editing.h"
#include "ScriptXml.h"
#include "ZykUtilConfig.h"

namespace {

// A package folder with the files a manifest may name.
const std::string& PackageFolder() {
  static const std::string folder = [] {
    const auto dir = ZykFuzz::ScratchFolder() / "package";
    std::filesystem::create_directories(dir / "lib");
    const uint8_t byte = 0;
    std::filesystem::rename(ZykFuzz::WriteInput("libTool.so", &byte, 1), dir / "lib" / "libTool.so");
    return dir.string();
  }();
  return folder;
}

template <class F> void Refusable(F&& f) {
  try {
    f();
  } catch (const std::exception&) {
  }
}

void ReadAsConfiguration(zXml doc) {
  TlZykUtil::ZykUtilConfig config;
  Refusable([&] { TlZykUtil::TlZykUtil_Load_Config(doc, config); });
}

// As TlZykUtil_Load_ZykPkg_Manifest reads it once the file is loaded; answers the package.
TlZykUtil::ZykPkgInfo ReadAsPackageManifest(zXml doc) {
  constexpr const char* origin = "fuzz";
  TlZykUtil::ZykPkgInfo package;
  Refusable([&] {
    zXmlItem root = TlZykUtil::Bounded::Root(doc, origin);
    package.beVersion = TlZykUtil::Bounded::Text(doc, TlZykUtil::Bounded::Child(doc, root, "BeVersion", origin), 32, origin);
    zXmlItem app = TlZykUtil::Bounded::Child(doc, root, "ZykApp", origin);
    package.name = TlZykUtil::Bounded::Attribute(doc, app, "name", 256, origin);
    for (zXmlItem platform = zXml_FirstChild(doc, app); platform; platform = zXml_NextSibling(doc, platform))
      TlZykUtil::TlZykUtil_Load_ZykPkg_Files("all", doc, platform, PackageFolder(), package);
  });
  return package;
}

void SaveAndReload(zXml doc) {
  Tl::Object bytes;
  if (zXml_SaveBytes(doc, bytes.Out(), nullptr) != zOK) return;
  Tl::Object again;
  if (zXml_LoadBytes(again.Out(), zArray1_Data(bytes.Get()), zArray1_Count(bytes.Get()), nullptr) != zOK) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tl::Object library = [] {
    Tl::Object lib;
    if (zFsLib_Construct(lib.Out(), nullptr) != zOK) std::abort();
    return lib;
  }();

  Tl::Object doc;
  if (zXml_LoadBytes(doc.Out(), data, size, nullptr) != zOK) return 0;
  ReadAsConfiguration(doc.Get());

  Tl::Object unified;
  if (zXml_LoadBytes(unified.Out(), data, size, nullptr) != zOK) std::abort();
  TlZykUtil::ZykPkgInfo package = ReadAsPackageManifest(doc.Get());
  package.manifest = std::move(doc);
  std::vector<zXmlItem> injected;
  for (const auto& file : package.files) injected.push_back(file.element);
  (void)TlZykUtil::TlZykUtils_CopyZykAppEntry(package, unified.Get(), injected);
  (void)TlZykUtil::TlZykUtils_RemoveZykAppEntry(unified.Get(), package.name);
  SaveAndReload(unified.Get());

  // The script inside an archive: removing a file's entry, then deleting earlier files of a name.
  Tl::Object archive;
  if (zArchive_Construct(archive.Out(), nullptr) != zOK || zArchive_AddData(archive.Get(), "script.xml", data, size) != zOK ||
      zArchive_AddData(archive.Get(), "data/kernel", "k", 1) != zOK)
    std::abort();
  Refusable([&] { (void)TlZykUtil::TlZykUtils_ScriptXmlRemoveAndGetSource(archive.Get(), "/boot/kernel"); });
  Refusable([&] {
    Tl::Object script = TlZykUtil::LoadScript(archive.Get(), "fuzz");
    (void)TlZykUtil::TlZykUtil_DeletePreviousFiles(script.Get(), archive.Get(), "/boot/KERNEL", true);
    SaveAndReload(script.Get());
  });
  return 0;
}

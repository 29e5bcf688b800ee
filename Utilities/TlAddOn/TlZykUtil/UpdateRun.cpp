// The configuration mode: read the update configuration, load the packages, edit every target.
#include <Tl/Exception.h>
#include <zApi/zArray.h>
#include <zApi/zPath.h>

#include "ArchiveExtended.h"
#include "Bounded.h"
#include "EditLock.h"
#include "Editing.h"
#include "HostFolder.h"
#include "Output.h"
#include "ScriptXml.h"
#include "ZykUtilConfig.h"

namespace TlZykUtil {

namespace {

// "<prefix>-<name>" beside the stock package.
std::string OutputPath(const std::string& targetPath, const std::string& outputPrefix, const char* origin) {
  const std::string folder = Bounded::Directory(targetPath, 512, origin);
  const std::string fileName = Bounded::FileName(targetPath, 512, origin);
  const std::string outName = Bounded::Printf(512, origin, "%s-%s", outputPrefix.c_str(), fileName.c_str());
  return Bounded::Combine(folder, outName, 512, origin);
}

// A package, a stock package or an output that is a device or a FIFO is refused before anything is
// unpacked, locked or written: the unpacker would wait for ever for a FIFO's writer.
void RefuseSpecialFiles(const ZykUtilConfig& config, const char* origin) {
  std::vector<std::string> paths = config.packagesToLoad;
  for (const std::string& target : config.stockPackages) {
    paths.push_back(target);
    if (zDirectory_Exists(target.c_str())) {
      paths.push_back(HostManifestPath(target));
      continue;
    }
    try {
      paths.push_back(OutputPath(target, config.outputPrefix, "TlZykUtil_ModifyZykPkgs"));
    } catch (const Tl::Exception&) {
      // an output name too long is refused when its stock package comes
    }
  }
  for (const std::string& path : paths)
    if (IsSpecialFile(path)) TL_THROW_TEXT(zERROR_TYPE, origin, Shown(path) + ": not a regular file");
}

} // namespace

int TlZykUtil_Run(const std::string& platform, const std::string& configPath) {
  constexpr const char* origin = "TlZykUtil_Run";
  const std::string failure =
      "TlZykUtil: Failed updating upgrade packages using configuration file: " + configPath + " Error: ";
  return RunMode(failure, [&] {
    std::string path = configPath;
    if (!zPath_IsAbsolute(configPath.c_str()))
      path = Bounded::Combine(Bounded::Application(512, origin), configPath, 512, origin);
    Tl::Object doc;
    if (const zStatus loaded = zXml_Load(doc.Out(), path.c_str(), nullptr); loaded != zOK)
      TL_THROW_TEXT(loaded, origin, configPath + ": " + zXml_LastError());
    ZykUtilConfig config;
    TlZykUtil_SetConfigPlatform(config, platform);
    TlZykUtil_Load_Config(doc.Get(), config);
    RefuseSpecialFiles(config, origin);
    TlZykUtil_Load_ZykPkg_Manifest(config);
    TlZykUtil_ProcessStockPackages(config);
  });
}

void TlZykUtil_ProcessStockPackages(const ZykUtilConfig& config) {
  try {
    for (const std::string& target : config.stockPackages)
      TlZykUtil_ModifyZykPkgs(config.loadedPackages, config.packagesToRemove, target, config.outputPrefix);
  } catch (...) {
    Err("TlZykUtil: Failed process upgrade package.");
    throw;
  }
}

void TlZykUtil_ModifyZykPkgs(const std::vector<ZykPkgInfo>& packages, const std::vector<std::string>& namesToRemove,
                             const std::string& targetPath, const std::string& outputPrefix) {
  constexpr const char* origin = "TlZykUtil_ModifyZykPkgs";
  try {
    Out("");
    Out("TlZykUtil: Processing Archive: " + Shown(targetPath));
    const std::string outPath = OutputPath(targetPath, outputPrefix, origin);
    // The read and the save under the locks of what is read and what is written: a second run on
    // either waits for this one. A host folder is both.
    const bool hostFolder = zDirectory_Exists(targetPath.c_str());
    const EditLock lock(hostFolder ? std::vector<EditTarget>{{targetPath, false}}
                                   : std::vector<EditTarget>{{targetPath, true}, {outPath, false}});
    ArchiveExtended target;
    target.Load(targetPath);
    const bool removed = TlZykUtils_RemovePackages(target, namesToRemove);
    const bool added = TlZykUtils_AddPackages(target, packages);
    if (!removed && !added) {
      Out("TlZykUtil:    - No libraries were loaded for: " + Shown(targetPath));
      return;
    }
    if (!target.IsHostFolder()) {
      Tl::Object bytes;
      TL_CHECK(zXml_SaveBytes(target.manifest.Get(), bytes.Out(), nullptr), origin);
      ReplaceEntry(target.archive.Get(), "zykPackages.xml", bytes.Get(), origin);
      SaveContainer(target.archive.Get(), outPath, origin);
      Out("TlZykUtil:    - Saving new package as: " + Shown(outPath));
    } else {
      SaveDocument(target.manifest.Get(), HostManifestPath(targetPath), origin);
    }
  } catch (...) {
    Err("TlZykUtil: Failed injecting files into upgrade package.");
    throw;
  }
}

} // namespace TlZykUtil

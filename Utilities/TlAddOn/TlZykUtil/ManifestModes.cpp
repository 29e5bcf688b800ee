/*
 * Runs the manifest-extraction and single-library-injection modes inside RunMode, so each returns
 * 0 or 1. Injection picks controller models from the library's extension, derives the archive
 * entry and script name from the library's file name, and holds an edit lock while it loads,
 * injects and saves the container.
 */
#include "ManifestModes.h"

#include <Tl/Exception.h>

#include "ArchiveExtended.h"
#include "Bounded.h"
#include "Controllers.h"
#include "EditLock.h"
#include "Editing.h"
#include "Output.h"

namespace TlZykUtil {

namespace {

// "kext" gives the Arm7 sensor models and "so" gives the Arm64 sensor models followed by the TlMax
// ones. The comparison is exact, so any other extension, "SO" included, gives no models and a File
// entry whose Or has no Eq.
ControllerList ModelsForLibrary(const std::string& libraryPath) {
  const std::string extension = Bounded::Extension(libraryPath, 512, "TlZykUtil_GetArmControllerNames");
  if (extension == "kext") return Arm7SensorControllers();
  if (extension == "so") {
    ControllerList models = Arm64SensorControllers();
    models.insert(models.end(), Arm64TlMaxControllers().begin(), Arm64TlMaxControllers().end());
    return models;
  }
  return {};
}

} // namespace

int extractManifest(const std::string& archivePath, const std::string& manifestPath) {
  return RunMode("TlZykUtil: Failed to extract manifest file. Error: ", [&] {
    ArchiveExtended target;
    target.Load(archivePath);
    SaveDocument(target.manifest.Get(), manifestPath, "extractManifest");
    Out("Manifest saved at " + Shown(manifestPath));
  });
}

int injectLibToArchiveFile(const std::string& libraryPath, const std::string& archivePath) {
  constexpr const char* origin = "injectLibToArchiveFile";
  return RunMode("TlZykUtil: Failed to inject library to archive. Error: ", [&] {
    const ControllerList models = ModelsForLibrary(libraryPath);
    const std::string fileName = Bounded::FileName(libraryPath, 512, origin);
    // For "libfoo.so" this gives the entry "data/12345-zykapplibfoo.so" and the script name
    // "zykapplibfoo.so".
    const std::string entryName = Bounded::Printf(512, origin, "data/12345-zykapp%s", fileName.c_str());
    const std::string scriptName = Bounded::Printf(512, origin, "zykapp%s", fileName.c_str());
    // The read and the save under one lock: a second run waits, and then adds to this run's result.
    const EditLock lock(archivePath);
    Tl::Object archive;
    TL_CHECK(zArchive_Construct(archive.Out(), nullptr), origin);
    // The message picks its reason: not a regular file first, then a format status, then anything
    // else as unreadable.
    if (const zStatus loaded = LoadContainer(archive.Get(), archivePath, origin); loaded != zOK)
      TL_THROW_TEXT(loaded, origin,
                    archivePath + (IsSpecialFile(archivePath)   ? ": not a regular file"
                                   : loaded == zERROR_FORMAT ? ": not a firmware container"
                                                             : ": cannot be read"));
    // With ignoreCase set, earlier File entries with this name in any letter case are replaced.
    TlZykUtil_InjectFile(libraryPath, entryName, scriptName, models, archive.Get(), true);
    SaveContainer(archive.Get(), archivePath, origin);
  });
}

} // namespace TlZykUtil

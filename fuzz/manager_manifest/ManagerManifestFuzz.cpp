// The manager's own readers of outside text on any bytes: the document read as a package manifest
// and as the unified manifest of a source, and the file read as its settings file "Default.ini". A
// manifest gives rows or a result code; a setting written to such a file reads back as written.
#include <cstdlib>
#include <string>

#include "../FuzzFile.h"
#include "Manifest.h"
#include "Settings.h"

namespace {

using namespace TlAddOn;

void ReadManifest(const std::string& text, ManifestKind kind) {
  const ManifestContext context{"/packages/Tool.tar", "FW File"};
  const ManifestRead read = ParseManifest(text, kind, context);
  if (read.result != 0 && read.result != 3 && read.result != 4) std::abort();
  if (read.result == 3 && !read.rows.empty()) std::abort();
  if (kind == ManifestKind::Package && read.firmwareVersion) std::abort();
  for (const MyData& row : read.rows)
    if (row.packagePath != context.packagePath || row.sourceLabel != "Tool.tar" || row.installed != 0) std::abort();
}

void ReadSettings(const uint8_t* data, size_t size) {
  const Settings settings(ZykFuzz::WriteInput("Default.ini", data, size).string());
  for (const char* key : {"Tar_Path", "FirmwarePath", "TlXPath", "ZykUtilPath"})
    if (settings.Read(key).size() > Settings::kMaxValue) std::abort();
  const std::string before = settings.Read("FirmwarePath");
  if (settings.Write("Tar_Path", "/packages/")) {
    if (settings.Read("Tar_Path") != "/packages/") std::abort();
    // Setting one key keeps the others.
    if (settings.Read("FirmwarePath") != before) std::abort();
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  ReadManifest(text, ManifestKind::Package);
  ReadManifest(text, ManifestKind::Source);
  ReadSettings(data, size);
  return 0;
}

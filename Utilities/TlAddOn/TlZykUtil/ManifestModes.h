// The two small modes: manifest extraction and single-library injection. Both answer 0 or 1 and
// write their own failure line; no exception leaves them.
#pragma once
#include <string>

namespace TlZykUtil {

int extractManifest(const std::string& archivePath, const std::string& manifestPath);
int injectLibToArchiveFile(const std::string& libraryPath, const std::string& archivePath);

} // namespace TlZykUtil

// Reading a package manifest or the unified manifest of a source into package rows.
#pragma once
#include <optional>
#include <string>
#include <vector>

#include "PackageRows.h"

namespace TlAddOn {

enum class ManifestKind { Package = 0, Source = 1 };

struct ManifestContext {
  std::string packagePath; // stored into every row read
  std::string sourceLabel; // the label of rows that come from the source
};

struct ManifestRead {
  // 0 read, 1 (source) or 2 (package) no such file, 3 the document did not load, 4 an element the walk
  // cannot place (a Platform, File, Source or Destination before any ZykApp of the document).
  int result = 0;
  std::vector<MyData> rows;                   // rows created, also those before a failure
  std::optional<std::string> firmwareVersion; // source manifests: the last BeVersion
};

// Walks every element of `xmlText` in document order (the whole document is parsed first).
ManifestRead ParseManifest(const std::string& xmlText, ManifestKind kind, const ManifestContext& context);
// The same on a file.
ManifestRead LoadXmlFile(const std::string& path, ManifestKind kind, const ManifestContext& context);

} // namespace TlAddOn

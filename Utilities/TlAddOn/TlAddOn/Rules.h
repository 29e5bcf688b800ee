// Version marks and conflict checks on the tool and dependency lists.
#pragma once
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "PackageRows.h"

namespace TlAddOn {

// Integer parts of a version: the text before each '.' (searched from the second character on), then
// the rest; each converted as a decimal (no digits give 0). "*" has no parts.
std::vector<int> SplitVersion(const std::string& version);

// The source's version: its text and ten part parts, -1 while unset.
struct FirmwareVersion {
  std::string text;
  std::array<int, 10> parts;
  FirmwareVersion() { parts.fill(-1); }
  void Set(const std::string& version); // at most nine parts are kept
  void Clear() { *this = FirmwareVersion(); }
};

void CheckVersionFormat(std::vector<ToolItem>& tools);
// Marks rows whose version does not fit the firmware: every row (display) or the checked rows (run).
// True when a marked row was found.
bool CheckFirmwareVersion(std::vector<ToolItem>& tools, const FirmwareVersion& firmware, bool forRun);
std::string GetDependencyVersion(const std::vector<DependencyItem>& deps, const std::string& toolId);
void CheckExtDependencyConflictsDisplay(std::vector<ToolItem>& tools, std::vector<DependencyItem>& deps,
                                        int selectedToolId);
bool CheckExtDependencyConflictsForRun(const std::vector<ToolItem>& tools, const std::vector<DependencyItem>& deps);
// The name of the first pair of checked rows with equal tool names.
std::optional<std::string> CheckDuplicateToolNames(const std::vector<ToolItem>& tools);

// The file name of a ".tar" path: after the last '/' (or '\'), up to the last '.' plus four characters.
std::string PackageFileName(const std::string& path);
// The last `n` characters (the whole text when shorter).
std::string LastChars(const std::string& text, size_t n);

} // namespace TlAddOn

/*
 * Parses dotted version text into integer parts and uses them to set the "0"/"1" mark columns of
 * the tool and dependency lists. SplitVersion feeds FirmwareVersion::Set, CheckVersionFormat and
 * CheckFirmwareVersion. The dependency checks compare external library versions across tools by
 * the ID column that both lists share. Callers read the marks back by comparing them with "0" or
 * "1". Small text helpers for package file names and string tails close the file.
 */
#include "Rules.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <set>

namespace TlAddOn {

namespace {

// A decimal with the C run time's leniency (leading blanks, a sign, digits up to the first other
// character), kept within int.
int Decimal(const std::string& text) {
  // strtol saturates on overflow and the clamp narrows to int: "99999999999" gives INT_MAX, and
  // "abc" gives 0.
  const long value = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(value, INT_MIN, INT_MAX));
}

} // namespace

// Example: "1.2.3" gives {1,2,3} and "" gives {0}. ".5" gives {0}, since a '.' in the first
// position is never taken as a separator.
std::vector<int> SplitVersion(const std::string& version) {
  if (version == "*") return {};
  std::vector<int> parts;
  size_t start = 0;
  for (;;) {
    const size_t dot = version.find('.', start + 1);
    if (dot == std::string::npos) break;
    parts.push_back(Decimal(version.substr(start, dot - start)));
    start = dot + 1;
  }
  parts.push_back(Decimal(start <= version.size() ? version.substr(start) : std::string()));
  return parts;
}

void FirmwareVersion::Set(const std::string& version) {
  text = version;
  // Parts past the version's length stay -1, and the tenth part is never set.
  parts.fill(-1);
  const std::vector<int> split = SplitVersion(version);
  for (size_t i = 0; i < split.size() && i < 9; ++i) parts[i] = split[i];
}

void CheckVersionFormat(std::vector<ToolItem>& tools) {
  for (ToolItem& tool : tools) {
    const std::string& version = tool.col[kToolVersion];
    // Only "*" clears a mark, and only versions of fewer than two parts set one; every other row
    // keeps the mark it had.
    if (version == "*")
      SetFlag(tool.col[kToolFwVerCnflt], false);
    else if (SplitVersion(version).size() < 2)
      SetFlag(tool.col[kToolFwVerCnflt], true);
  }
}

bool CheckFirmwareVersion(std::vector<ToolItem>& tools, const FirmwareVersion& firmware, bool forRun) {
  if (firmware.text.empty()) return false;
  bool conflict = false;
  for (ToolItem& tool : tools) {
    if (forRun && !tool.checked) continue;
    const std::vector<int> parts = SplitVersion(tool.col[kToolVersion]);
    // Rows of fewer than two parts keep their format mark untouched.
    if (parts.size() < 2) continue;
    bool differs = false;
    // Unset firmware parts (-1) match anything, and only as many parts as the tool has are
    // compared. Example: firmware "5.1" accepts "5.1.7" and marks "5.2"; firmware "5.1.3" accepts
    // "5.1".
    for (size_t j = 0; j < parts.size() && j < firmware.parts.size(); ++j) {
      if (firmware.parts[j] != -1 && firmware.parts[j] != parts[j]) {
        differs = true;
        break;
      }
    }
    SetFlag(tool.col[kToolFwVerCnflt], differs);
    conflict = conflict || differs;
  }
  return conflict;
}

std::string GetDependencyVersion(const std::vector<DependencyItem>& deps, const std::string& toolId) {
  for (const DependencyItem& dep : deps)
    if (dep.col[kDepId] == toolId) return dep.col[kDepVersion];
  return {};
}

void CheckExtDependencyConflictsDisplay(std::vector<ToolItem>& tools, std::vector<DependencyItem>& deps,
                                        int selectedToolId) {
  if (deps.empty()) return;
  // The reference is the selected tool when its index is in range and it has an ID; otherwise it
  // is the tool with ID "1".
  std::string referenceId = "1";
  const long index = static_cast<long>(selectedToolId) - 1;
  if (index >= 0 && index < static_cast<long>(tools.size()) && !tools[static_cast<size_t>(index)].col[kToolId].empty())
    referenceId = tools[static_cast<size_t>(index)].col[kToolId];
  std::string reference;
  // The reference tool's last dependency sets the version, and a reference tool without
  // dependencies gives an empty reference.
  for (const DependencyItem& dep : deps)
    if (dep.col[kDepId] == referenceId) reference = dep.col[kDepVersion];
  for (DependencyItem& dep : deps) {
    SetFlag(dep.col[kDepVerified], true);
    SetFlag(dep.col[kDepConflict], dep.col[kDepVersion] != reference);
  }
  // A tool is marked when its first dependency's version differs from the reference; a tool with
  // no dependency compares as empty.
  for (ToolItem& tool : tools)
    SetFlag(tool.col[kToolExtVerCnflt], GetDependencyVersion(deps, tool.col[kToolId]) != reference);
}

bool CheckExtDependencyConflictsForRun(const std::vector<ToolItem>& tools, const std::vector<DependencyItem>& deps) {
  std::set<std::string> checked;
  for (const ToolItem& tool : tools)
    if (tool.checked) checked.insert(tool.col[kToolId]);
  const std::string* reference = nullptr;
  for (const DependencyItem& dep : deps) {
    if (!checked.count(dep.col[kDepId])) continue;
    // Every dependency of a checked tool is compared with the first one found, and one difference
    // is enough.
    if (!reference)
      reference = &dep.col[kDepVersion];
    else if (*reference != dep.col[kDepVersion])
      return true;
  }
  return false;
}

std::optional<std::string> CheckDuplicateToolNames(const std::vector<ToolItem>& tools) {
  for (size_t i = 0; i < tools.size(); ++i) {
    if (!tools[i].checked) continue;
    for (size_t j = i + 1; j < tools.size(); ++j)
      if (tools[j].checked && tools[j].col[kToolName] == tools[i].col[kToolName]) return tools[i].col[kToolName];
  }
  return std::nullopt;
}

std::string PackageFileName(const std::string& path) {
  size_t cut = path.rfind('/');
  if (cut == std::string::npos) cut = path.rfind('\\');
  const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
  const size_t dot = name.rfind('.');
  // Keeps up to four characters after the last dot: "C:\\p\\pkg.tar" gives "pkg.tar", and
  // "x.tarball" gives "x.tar".
  return dot == std::string::npos ? name : name.substr(0, dot + 4);
}

std::string LastChars(const std::string& text, size_t n) {
  return text.size() <= n ? text : text.substr(text.size() - n);
}

} // namespace TlAddOn

// The manager's package rows and the contents of its three lists.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace TlAddOn {

// One file of a package.
struct InfLib {
  int32_t external = 0; // 1 when the type is exactly "ExtLib"
  std::string type;
  std::string destination;
  std::string version;
  std::string source;
};

// One package row: a tool of the loaded source, or an added ".tar" package.
struct MyData {
  std::string toolName;
  std::string sourceLabel; // the ".tar" file name, or the dialog's source label
  std::string packagePath;
  std::string platform;
  std::string version;
  int32_t installed = 0; // 1 for a row read from the source
  std::vector<InfLib> files;
};

// Tool list columns.
enum ToolColumn { kToolCheck = 0, kToolBlank, kToolName, kToolVersion, kToolPlatform, kToolSource, kToolId,
                  kToolExtVerCnflt, kToolFwVerCnflt, kToolPfVerCnflt, kToolColumns };
// Dependency list columns.
enum DependencyColumn { kDepId = 0, kDepName, kDepVersion, kDepVerified, kDepConflict, kDepColumns };
// Log list columns.
enum LogColumn { kLogTime = 0, kLogText, kLogType, kLogKind, kLogColumns };

struct ToolItem {
  bool checked = false;
  bool selected = false;
  bool focused = false;
  std::array<std::string, kToolColumns> col;
};
struct DependencyItem {
  std::array<std::string, kDepColumns> col;
};
struct LogItem {
  std::array<std::string, kLogColumns> col;
};

// A "0" or "1" mark column. (One character assigned, which also keeps GCC 12's -Wrestrict quiet.)
inline void SetFlag(std::string& cell, bool on) { cell.assign(1, on ? '1' : '0'); }

enum class Align { Left, Centre };
struct ColumnSpec {
  const char* title;
  Align align;
  int width;
};
// Titles spelled as the dialog shows them.
inline constexpr std::array<ColumnSpec, kToolColumns> kToolColumnSpecs{{
    {"", Align::Centre, 25}, {"", Align::Centre, 0}, {"Tool Name", Align::Left, 220}, {"Version", Align::Left, 80},
    {"Plaform", Align::Left, 0}, {"Source", Align::Left, 170}, {"ID", Align::Left, 40},
    {"ExtVerCnflt", Align::Left, 0}, {"FWVerCnflt", Align::Left, 0}, {"PFVerCnflt", Align::Left, 0}}};
inline constexpr std::array<ColumnSpec, kDepColumns> kDependencyColumnSpecs{{
    {"ID", Align::Left, 20}, {"Ext.Dependency", Align::Left, 165}, {"Version", Align::Left, 65},
    {"Verfied", Align::Left, 0}, {"Comfict", Align::Left, 0}}};
inline constexpr std::array<ColumnSpec, kLogColumns> kLogColumnSpecs{{
    {"Time", Align::Centre, 100}, {"Log", Align::Left, 550}, {"Type", Align::Left, 100}, {"Type", Align::Left, 0}}};

} // namespace TlAddOn

// What both views of the dialog follow: the controls' identifiers, which of them a load or a run
// disables, and the colours of the lists' rows.
#pragma once
#include <array>
#include <cstdint>

#include "PackageRows.h"

namespace TlAddOn {

// The controls of the main dialog by identifier.
enum ControlId : int {
  kIdClose = 2,
  kIdAddPackages = 1000,
  kIdLoadFirmware = 1001,
  kIdSelectZykUtil = 1002,
  kIdInjectorPath = 1003,
  kIdToolList = 1005,
  kIdFirmwarePath = 1007,
  kIdFolderPath = 1008,
  kIdLogList = 1013,
  kIdRun = 1017,
  kIdClearLog = 1018,
  kIdCommand = 1019,
  kIdDependencyList = 1021,
  kIdReset = 1027,
  kIdVersion = 1029,
  kIdRemove = 1030,
  kIdPrefix = 1032,
  kIdFirmwareMode = 1039,
  kIdFolderMode = 1040,
  kIdLoadFolder = 1041,
  kIdSourceCaption = 1042,
  kIdPrefixCaption = 1043,
  kIdTypeCaption = 1044,
  kIdLogCaption = 1045,
};

// Everything that starts or changes a load or a run: the six buttons a load or a run disables, and
// the folder's "...", the mode radios and "Remove", which would change the rows under it.
inline constexpr std::array<ControlId, 10> kControlsOffWhileWorking{
    kIdLoadFirmware, kIdLoadFolder, kIdFirmwareMode, kIdFolderMode, kIdAddPackages,
    kIdSelectZykUtil, kIdRemove,     kIdRun,          kIdReset,      kIdClose};

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  friend bool operator==(const Rgb&, const Rgb&) = default;
};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGrey{210, 210, 210};
inline constexpr Rgb kWhite{255, 255, 255};
inline constexpr Rgb kBlack{0, 0, 0};

struct RowColours {
  Rgb text;
  Rgb background;
};

// Red text for a dependency conflict, grey for a version the firmware does not take.
inline RowColours ToolRowColours(const ToolItem& tool) {
  return {tool.col[kToolExtVerCnflt] == "1" ? kRed : kBlack, tool.col[kToolFwVerCnflt] == "1" ? kGrey : kWhite};
}
// Red text for a conflicting version, grey for the libraries of the selected tool.
inline RowColours DependencyRowColours(const DependencyItem& dep, int selectedToolId) {
  return {dep.col[kDepConflict] == "1" ? kRed : kBlack,
          dep.col[kDepId] == std::to_string(selectedToolId) ? kGrey : kWhite};
}
// Red text for errors.
inline RowColours LogRowColours(const LogItem& item) { return {item.col[kLogKind] == "2" ? kRed : kBlack, kWhite}; }

} // namespace TlAddOn

// Adding ".tar" packages, building the two lists, the tool list's actions and removing rows.
#include <cstdio>

#include "BoxwrightDlg.h"
#include "Manifest.h"
#include "TarReader.h"
#include "WholeFile.h"

namespace TlAddOn {

namespace {

// The member name's part after its last '/' (or '\') and before its last '.'.
std::string MemberBaseName(const std::string& name) {
  // Looks for '\\' only when the name has no '/'. Example: "pkg/tool.v2.xml" gives "tool.v2"; a
  // name with no dot is returned whole.
  size_t cut = name.rfind('/');
  if (cut == std::string::npos) cut = name.rfind('\\');
  std::string base = cut == std::string::npos ? name : name.substr(cut + 1);
  const size_t dot = base.rfind('.');
  return dot == std::string::npos ? base : base.substr(0, dot);
}

// True when the text from the last '.' on is exactly ".xml", compared with case: "a/m.xml"
// matches, "m.XML" does not.
bool IsXmlMember(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot != std::string::npos && name.compare(dot, std::string::npos, ".xml") == 0;
}

} // namespace

// Ignored while a job runs. AddToolPackages already rebuilds the lists, which resets every
// firmware mark; format marks are then laid over them and the firmware check runs again.
void CBoxwrightDlg::OnBnClickedAddToolPackages() {
  if (working_) return;
  AddToolPackages();
  CheckVersionFormat(tools_);
  CheckFirmwareVersion(false);
  Changed(ViewPart::ToolList);
  Changed(ViewPart::DependencyList);
  Changed(ViewPart::Controls);
}

void CBoxwrightDlg::AddToolPackages() {
  FileDialogSpec spec;
  spec.defaultExtension = "Tar";
  spec.initialPath = settings_.Read("Tar_Path");
  spec.filter = "TAR Files (*.tar)|*.tar||";
  spec.multiple = true;
  const std::vector<std::string> chosen = ports_.pickers.OpenFiles(spec);
  if (chosen.empty()) return;
  const size_t slash = chosen.front().rfind('/');
  // Only the first chosen file's folder is remembered, cut at its last '/'; a bare name stores
  // "./".
  settings_.Write("Tar_Path", EnsureTrailingBackslash(slash == std::string::npos ? "." : chosen.front().substr(0, slash)));

  int succeeded = 0, failed = 0;
  for (const std::string& path : chosen) {
    // Paths not ending in ".tar" (with case) are skipped and counted neither way.
    if (path.size() < 4 || path.compare(path.size() - 4, 4, ".tar") != 0) continue;
    const std::string name = PackageFileName(path);
    bool added = false;
    // A package counts as added when any row's source label equals its file name, so choosing it
    // twice logs a note instead of loading it again.
    for (const MyData& row : rows_) added = added || row.sourceLabel == name;
    if (added) {
      AddLog("[ " + name + " ] is already added.", 0, 1, false);
      continue;
    }
    // Set only for the load, because LoadToolPackage passes it on as the package path of each row
    // read.
    currentPackagePath_ = path;
    size_t created = 0;
    const int found = LoadToolPackage(path, created);
    currentPackagePath_.clear();
    // Only a row read from this package can vouch for it.
    if (found == 0 || created == 0) {
      ++failed;
    } else if (rows_.back().version.empty()) {
      ++failed;
      AddLog(rows_.back().toolName + " have no version information.", 1, 2, false);
    } else {
      ++succeeded;
    }
  }
  AddLog("Loading tool package(s): " + std::to_string(succeeded) + " succeeded, " + std::to_string(failed) + " failed",
         0, 0, false);
  RefreshLists();
}

// Returns 0 only when the archive has no regular ".xml" member. An oversized or unreadable
// manifest still returns 1, and rowsCreated tells whether it gave any rows.
int CBoxwrightDlg::LoadToolPackage(const std::string& tarPath, size_t& rowsCreated) {
  rowsCreated = 0;
  TarReader reader;
  reader.Open(tarPath);
  // Only a member with file data can be the manifest: a pax header or a link named like one is not.
  TarEntry entry = reader.NextEntry();
  while (!entry.end && !(entry.header.IsRegular() && IsXmlMember(entry.header.name))) entry = reader.NextEntry();
  if (entry.end) {
    AddLog("Cannot find xml file", 0, 2, false);
    if (!reader.Refusal().empty()) AddLog(PackageFileName(tarPath) + ": " + reader.Refusal(), 0, 2, false);
    return 0;
  }
  // The size is checked before extraction, so an oversized member is never written to disk.
  if (entry.header.size > kMaxManifestBytes) {
    AddLog(PackageFileName(tarPath) + ": manifest " + entry.header.name + " has " + std::to_string(entry.header.size) +
               " bytes, more than a manifest may have (" + std::to_string(kMaxManifestBytes) + ")",
           0, 2, false);
    return 1;
  }
  // Example: member "pkg/tool.xml" is extracted as "tool_TempTlPkg.xml" inside currentFolder_.
  const std::string tempName = MemberBaseName(entry.header.name) + "_TempTlPkg.xml";
  tempManifestPath_ = currentFolder_ + "/" + tempName;
  reader.ExtractEntry(entry, currentFolder_, tempName);

  ManifestRead read = LoadXmlFile(tempManifestPath_, ManifestKind::Package, {currentPackagePath_, sourceLabel_});
  rowsCreated = read.rows.size();
  // Rows made before a failure are kept, so a half-read manifest can still add rows.
  for (MyData& row : read.rows) rows_.push_back(std::move(row));
  // Result 1 belongs to source manifests and here falls to the default message.
  switch (read.result) {
  case 0:
    break;
  case 2:
    AddLog("Fail to load firmware file.\n(No xml file)", 0, 2, true);
    break;
  case 3:
    AddLog("failed to load XML file.", 0, 2, false);
    break;
  case 4:
    AddLog("*** Exception occurred ***", 0, 2, false);
    break;
  default:
    AddLog("*** Unexpected Error ***", 0, 2, false);
    break;
  }
  // Reached on every path after extraction; the early returns above come before any file is
  // written.
  RemoveFile(tempManifestPath_);
  return 1;
}

// Rebuilds both lists from rows_: tools_[i] shows rows_[i] with ID i+1, and each dependency row
// carries its tool's ID. Removal and selection rely on this match between index and ID.
void CBoxwrightDlg::RefreshLists() {
  tools_.clear();
  deps_.clear();
  for (size_t i = 0; i < rows_.size(); ++i) {
    const MyData& row = rows_[i];
    const std::string id = std::to_string(i + 1);
    ToolItem tool;
    tool.col[kToolName] = row.toolName;
    // An empty version shows as "?", which splits into one part, so the format check marks it.
    tool.col[kToolVersion] = row.version.empty() ? "?" : row.version;
    tool.col[kToolPlatform] = row.platform;
    tool.col[kToolSource] = row.sourceLabel;
    tool.col[kToolId] = id;
    SetFlag(tool.col[kToolExtVerCnflt], false);
    SetFlag(tool.col[kToolFwVerCnflt], false);
    // Rows read from the source start checked, and added packages start unchecked.
    tool.checked = row.installed != 0;
    tools_.push_back(std::move(tool));
    for (const InfLib& file : row.files) {
      if (file.external != 1 || file.type != "ExtLib") continue;
      // The library's file name, whichever separator its package used.
      const size_t cut = file.source.find_last_of("/\\");
      DependencyItem dep;
      dep.col[kDepId] = id;
      dep.col[kDepName] = cut == std::string::npos ? file.source : file.source.substr(cut + 1);
      dep.col[kDepVersion] = file.version;
      deps_.push_back(std::move(dep));
    }
  }
  // With no selection, the dependency display takes the tool with ID "1" as its reference.
  selectedToolId_ = 0; // the new rows carry no selection
  CheckExtDependencyConflictsDisplay(tools_, deps_, selectedToolId_);
  CheckFirmwareVersion(false);
  const auto duplicate = CheckDuplicateToolNames(tools_);
  duplicateToolName_ = duplicate.value_or("");
  Changed(ViewPart::ToolList);
  Changed(ViewPart::DependencyList);
}

bool CBoxwrightDlg::CheckFirmwareVersion(bool forRun) { return TlAddOn::CheckFirmwareVersion(tools_, firmware_, forRun); }

// Rows with a firmware conflict never stay checked. The selected ID is that of the first selected
// row, or 0 when no row is selected.
void CBoxwrightDlg::ToolStateChanged() {
  for (ToolItem& tool : tools_)
    if (tool.col[kToolFwVerCnflt] == "1") tool.checked = false;
  selectedToolId_ = 0;
  for (const ToolItem& tool : tools_) {
    if (!tool.selected) continue;
    selectedToolId_ = std::atoi(tool.col[kToolId].c_str());
    break;
  }
  Changed(ViewPart::ToolList);
  Changed(ViewPart::DependencyList);
}

void CBoxwrightDlg::OnToolListSelect(const std::vector<int>& rows) {
  for (ToolItem& tool : tools_) tool.selected = tool.focused = false;
  // Indexes outside the list are ignored.
  for (const int row : rows)
    if (row >= 0 && static_cast<size_t>(row) < tools_.size()) tools_[static_cast<size_t>(row)].selected = true;
  ToolStateChanged();
}

// A click outside the rows keeps the current selection but still recomputes the dependency marks.
void CBoxwrightDlg::OnToolListClick(int row) {
  if (row >= 0 && static_cast<size_t>(row) < tools_.size()) {
    for (ToolItem& tool : tools_) tool.selected = tool.focused = false;
    tools_[static_cast<size_t>(row)].selected = tools_[static_cast<size_t>(row)].focused = true;
    ToolStateChanged();
  }
  CheckExtDependencyConflictsDisplay(tools_, deps_, selectedToolId_);
  Changed(ViewPart::ToolList);
  Changed(ViewPart::DependencyList);
}

void CBoxwrightDlg::OnToolListDoubleClick(int row, int column) {
  if (row < 0 || static_cast<size_t>(row) >= tools_.size()) return;
  ToolItem& item = tools_[static_cast<size_t>(row)];
  if (column == kToolCheck) {
    for (ToolItem& tool : tools_) tool.selected = tool.focused = false;
    item.selected = item.focused = true;
  } else {
    // Only a flag of exactly "0" lets the check toggle; a conflicting row is forced unchecked.
    item.checked = item.col[kToolFwVerCnflt] == "0" ? !item.checked : false;
  }
  ToolStateChanged();
}

void CBoxwrightDlg::OnToolListColumnClick(int column) {
  if (column != kToolCheck) return;
  bool any = false;
  // If any row is checked, all are unchecked; otherwise all are checked. ToolStateChanged then
  // unchecks the conflicting ones.
  for (const ToolItem& tool : tools_) any = any || tool.checked;
  for (ToolItem& tool : tools_) tool.checked = !any;
  ToolStateChanged();
}

void CBoxwrightDlg::OnToolListCheck(int row, bool checked) {
  if (row < 0 || static_cast<size_t>(row) >= tools_.size()) return;
  tools_[static_cast<size_t>(row)].checked = checked;
  ToolStateChanged();
}

void CBoxwrightDlg::OnBnClickedRemove() {
  if (working_) return;
  int checkedPackages = 0;
  bool sourceChecked = false;
  // Only indexes present in both lists are walked. Source rows (installed) are counted apart and
  // never erased.
  for (size_t i = 0; i < tools_.size() && i < rows_.size(); ++i) {
    if (!tools_[i].checked) continue;
    if (rows_[i].installed)
      sourceChecked = true;
    else
      ++checkedPackages;
  }
  if (checkedPackages > 0) {
    if (ports_.boxes.AskYesNo("Continue to remove selected " + std::to_string(checkedPackages) +
                              " tool(s) except firmware's tool?")) {
      // Erasing from the back keeps the indexes still to be visited valid. Example: checked
      // indexes 0 and 2 erase index 2 first, then index 0.
      for (size_t i = std::min(tools_.size(), rows_.size()); i-- > 0;)
        if (tools_[i].checked && !rows_[i].installed) rows_.erase(rows_.begin() + static_cast<long>(i));
    }
  } else if (selectedToolId_ >= 1 && static_cast<size_t>(selectedToolId_) <= rows_.size()) {
    if (ports_.boxes.AskYesNo("Continue to remove selected one tool except tool(s) from firmware?")) {
      // selectedToolId_ is a 1-based ID, range-checked above, so ID 1 removes rows_[0].
      const size_t index = static_cast<size_t>(selectedToolId_) - 1;
      if (!rows_[index].installed) rows_.erase(rows_.begin() + static_cast<long>(index));
    }
  }
  // The note is logged whether or not the user confirmed.
  if (sourceChecked) AddLog("Tool(s) from Firmware cannot be removed", 0, 1, false);
  RefreshLists();
}

} // namespace TlAddOn

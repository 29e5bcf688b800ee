// The local group: a folder, a format filtering its files, the choice of a file by name or in turn,
// the Load, Delete and Refresh operations, and the TIFF options (point cloud, Custom Config,
// intensity image).
#include <algorithm>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <zApi/zArray.h>
#include <zApi/zFile.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>

#include "SurfaceDataLoad.h"
#include "TiffMetadata.h"
#include "ToolTexts.h"

namespace Nd::Tools {

using Local = SurfaceDataLoad::LocalFileLoadTool;
using Tl::Params::HIDDEN;

namespace {

// Origins passed with thrown parameter and listing errors; SetParameters(int64_t) shares the first
// one.
constexpr const char* kSetOrigin = "Nd::Tools::SurfaceDataLoad::LocalFileLoadTool::SetParameters";
constexpr const char* kReloadOrigin = "Nd::Tools::SurfaceDataLoad::LocalFileLoadTool::ReloadFileList";
constexpr const char* kIntensityOrigin = "Nd::Tools::SurfaceDataLoad::LocalFileLoadTool::ReloadIntensityFileList";

// The text after the last dot: "scan.v2.tif" gives "tif". Both "scan." and a name without any dot
// give an empty string.
std::string ExtensionOf(const std::string& name) {
  const size_t dot = name.find_last_of('.');
  return dot == std::string::npos ? std::string() : name.substr(dot + 1);
}

// Adds a member under `key` with its label translated through NdText. DeclareShown also enables
// visibility so the visibility step of MainUpdate can hide the member, and DeclareLength adds the
// millimetre unit.
template <class M> void Declare(Tl::Params::Group& group, M& member, const char* key, const char* label) {
  group.AddMember(member, key, detail::NdText(label));
}

template <class M> void DeclareShown(Tl::Params::Group& group, M& member, const char* key, const char* label) {
  Declare(group, member, key, label);
  member.EnableVisibility();
}

void DeclareLength(Tl::Params::Group& group, Tl::Params::Value<double>& member, const char* key, const char* label) {
  DeclareShown(group, member, key, label);
  member.EnableUnits();
  member.SetUnits(detail::NdText("mm"));
}

} // namespace

// The shown file name (FileStringLocal) is read only and is written by the code alone. The
// operation and load mode options are cleared first, so only the listed values can be chosen.
Local::LocalFileLoadTool(SurfaceDataLoad& owner) : tool(owner) {
  Declare(*this, folderPathLocal, "FolderPathLocal", "Folder Path");
  folderPathLocal.EnableUsed();
  folderPathLocal.SetFolderPath(true);
  Declare(*this, fileStringLocal, "FileStringLocal", "File Name");
  fileStringLocal.SetReadOnly(true);
  fileStringLocal.EnableUsed();
  fileStringLocal.SetUsed(true);
  DeclareShown(*this, fileLocal, "FileLocal", "File");
  DeclareShown(*this, operationLocal, "OperationLocal", "Operation");
  operationLocal.SetOneShot(true); // carried out in its change, then back to Normal
  operationLocal.ClearOptions();
  operationLocal.AddOption(FileOperation::Normal, detail::NdText("Normal"));
  operationLocal.AddOption(FileOperation::Load, detail::NdText("Load"));
  operationLocal.AddOption(FileOperation::Delete, detail::NdText("Delete"));
  operationLocal.AddOption(FileOperation::Refresh, detail::NdText("Refresh"));
  Declare(*this, formatLocal, "FormatLocal", "Format");
  Declare(*this, loadModeLocal, "LoadModeLocal", "Load Mode");
  loadModeLocal.ClearOptions();
  loadModeLocal.AddOption(LoadingMode::ByName, detail::NdText("By Name"));
  loadModeLocal.AddOption(LoadingMode::Continuously, detail::NdText("Continuously"));
  Declare(*this, autoLoad, "AutoLoad", "Auto Load");
  DeclareShown(*this, loadTifAsPointCloud, "LoadTifAsPointCloud", "Point Cloud");
  DeclareShown(*this, customConfig, "CustomConfig", "Custom Config");
  DeclareLength(*this, xOffset, "XOffset", "X Offset");
  DeclareLength(*this, yOffset, "YOffset", "Y Offset");
  DeclareLength(*this, zOffset, "ZOffset", "Z Offset");
  DeclareLength(*this, xScale, "XScale", "X Scale");
  DeclareLength(*this, yScale, "YScale", "Y Scale");
  DeclareLength(*this, zScale, "ZScale", "Z Scale");
  DeclareShown(*this, intensityEnabled, "IntensityEnabled", "Load Intensity");
  DeclareShown(*this, intensityFolderPath, "IntensityFolderPath", "Intensity Folder Path");
  intensityFolderPath.SetFolderPath(true);
  DeclareShown(*this, intensityFile, "IntensityFile", "Intensity File");
}

// Stores the three parallel lists, one entry per format, then selects entry `index`. The lists
// must be non-empty and of equal length and `index` must be in range, or a parameter error is
// thrown before anything changes.
void Local::SetParameters(const std::vector<std::string>& folderList, const std::vector<std::string>& componentList,
                          const std::vector<std::string>& extensionList, int64_t index) {
  if (folderList.empty() || componentList.size() != folderList.size() || extensionList.size() != folderList.size())
    TL_THROW(zERROR_PARAMETER, kSetOrigin);
  if (index < 0 || static_cast<uint64_t>(index) >= folderList.size()) TL_THROW(zERROR_PARAMETER, kSetOrigin);
  folders = folderList;
  components = componentList;
  extensions = extensionList;
  // The choices exist from the start so that a saved or scripted format applies before the first
  // refresh, which rebuilds them alike.
  formatLocal.ClearOptions();
  for (size_t i = 0; i < extensions.size(); ++i) formatLocal.AddOption(i, extensions[i]);
  SetParameters(index);
}

// Makes entry `index` current and sets refreshPending, so the next MainUpdate reloads the file
// list and rebuilds the choices.
void Local::SetParameters(int64_t index) {
  if (folders.empty() || index < 0 || static_cast<uint64_t>(index) >= folders.size())
    TL_THROW(zERROR_PARAMETER, kSetOrigin);
  const auto i = static_cast<size_t>(index);
  currentFolder = folders[i];
  currentComponent = components[i];
  currentExtension = extensions[i];
  currentFormatIndex = static_cast<int32_t>(index);
  refreshPending = true;
}

// An empty name gives an empty path, which the later loads and deletes treat as no file.
std::string Local::PathOf(const std::string& folder, const std::string& name) const {
  return name.empty() ? std::string() : folder + "/" + name;
}

bool Local::IsListedName(const std::string& name) const {
  return std::find(fileList.begin(), fileList.end(), name) != fileList.end();
}

// Runs on each parameter change, before LocalOperations. The steps may set OperationLocal to Load
// and leave currentPath for LocalOperations to act on. The refresh comes last so it sees the
// folder, format and deletion of this same pass.
void Local::MainUpdate() {
  const bool tiff = formatLocal.Get() == kTiffFormat;
  // 1. Folder change: every format entry takes the folder.
  if (folderPathLocal.Get() != lastFolderPath) {
    // The loop leaves the last entry current (index 3 with the four entries Init gives). Step 10
    // then sees that the format differs and reselects the chosen entry, so with Format 0, entry 0
    // ends up current.
    std::fill(folders.begin(), folders.end(), folderPathLocal.Get());
    for (size_t i = 0; i < folders.size(); ++i) SetParameters(static_cast<int64_t>(i));
    lastFolderPath = folderPathLocal.Get();
    // Forgetting the read file means a file of the same name in the new folder is read again on a
    // later pass.
    metadataFile.clear();
  }
  // 2. TIFF metadata of the chosen file fills the custom values.
  if (refreshPending || !tiff || loadTifAsPointCloud.Get()) {
    floatFile = false;
    metadataFile.clear();
  } else if (!fileLocal.Get().empty() && fileLocal.Get() != metadataFile) {
    const TiffMetadata meta = ReadTiffMetadata(currentFolder + "/" + fileLocal.Get());
    floatFile = meta.pixelType == TiffPixelType::Float32;
    if (meta.hasScale && meta.hasOffset) {
      xOffset = meta.offset.x;
      yOffset = meta.offset.y;
      zOffset = meta.offset.z;
      xScale = meta.scale.x;
      yScale = meta.scale.y;
      zScale = meta.scale.z;
      // Recording the file's values as applied means a later switch to Custom Config compares
      // against them, not against stale values.
      appliedOffsets = meta.offset;
      appliedScales = meta.scale;
      // A file with its own scale and offset overrides Custom Config: the switch is turned off and
      // the file is loaded with the file's values.
      if (customConfig.Get()) {
        customConfig = false;
        operationLocal = FileOperation::Load;
      }
    } else {
      // Without both scale and offset, each axis falls back to offset 0 and scale 0.01, the same
      // as the field defaults.
      xOffset = 0.0;
      yOffset = 0.0;
      zOffset = 0.0;
      xScale = 0.01;
      yScale = 0.01;
      zScale = 0.01;
      appliedOffsets = {0.0, 0.0, 0.0};
      appliedScales = {0.01, 0.01, 0.01};
    }
    metadataFile = fileLocal.Get();
  }
  // 3. Custom Config switched on.
  if (customConfig.Get() && !lastCustomConfig && !fileLocal.Get().empty()) operationLocal = FileOperation::Load;
  lastCustomConfig = customConfig.Get();
  // 4. Custom values changed (NaN never equals, so it counts as a change).
  if (customConfig.Get() && !fileLocal.Get().empty()) {
    // Example: changing X Scale from 0.01 to 0.02 makes `same` false, so the file reloads, and the
    // new values become the applied ones.
    const zPoint3d64f o = CustomOffsets(), s = CustomScales();
    const bool same = o.x == appliedOffsets.x && o.y == appliedOffsets.y && o.z == appliedOffsets.z &&
                      s.x == appliedScales.x && s.y == appliedScales.y && s.z == appliedScales.z;
    if (!same) operationLocal = FileOperation::Load;
    appliedOffsets = o;
    appliedScales = s;
  }
  // 5. Visibility.
  const bool continuously = loadModeLocal.Get() == LoadingMode::Continuously;
  const bool flatTiff = tiff && !loadTifAsPointCloud.Get();
  const bool customShown = flatTiff && customConfig.Get();
  // The file choice is hidden under continuous auto loading, where the counter picks the file. The
  // operation is hidden whenever Auto Load is on.
  fileLocal.UpdateVisibilityIf(continuously && autoLoad.Get(), HIDDEN);
  operationLocal.UpdateVisibilityIf(autoLoad.Get(), HIDDEN);
  loadTifAsPointCloud.UpdateVisibilityIf(!tiff, HIDDEN);
  customConfig.UpdateVisibilityIf(!tiff || loadTifAsPointCloud.Get(), HIDDEN);
  for (auto* member : {&xOffset, &yOffset, &xScale, &yScale, &zOffset}) member->UpdateVisibilityIf(!customShown, HIDDEN);
  // Z Scale is also hidden for Float32 TIFF files.
  zScale.UpdateVisibilityIf(!customShown || floatFile, HIDDEN);
  intensityEnabled.UpdateVisibilityIf(!flatTiff, HIDDEN);
  intensityFolderPath.UpdateVisibilityIf(!(flatTiff && intensityEnabled.Get()), HIDDEN);
  intensityFile.UpdateVisibilityIf(!(flatTiff && intensityEnabled.Get()), HIDDEN);
  // 6. Intensity folder.
  if (intensityEnabled.Get() && intensityFolderPath.Get() != lastIntensityFolder) {
    intensityFolder = intensityFolderPath.Get();
    lastIntensityFolder = intensityFolder;
    ReloadIntensityFileList();
  }
  // 7. Load mode change.
  if (static_cast<int32_t>(loadModeLocal.Get()) != lastLoadMode) {
    // A mode change restarts the turn at the first listed file. In continuous mode without Auto
    // Load, that file becomes the selection at once.
    counter = 0;
    lastLoadMode = static_cast<int32_t>(loadModeLocal.Get());
    if (continuously && !fileList.empty() && !autoLoad.Get()) fileLocal = fileList[static_cast<size_t>(counter)];
  }
  // 8. Delete: only a name of the current list, never a path (no separators, "." or "..").
  if (operationLocal.Get() == FileOperation::Delete) {
    const std::string& name = fileLocal.Get();
    // Example: a listed "scan.srf" passes. "../scan.srf", "a/b.srf" or an unlisted name leave
    // currentPath empty, so nothing is deleted and LocalOperations sets status 0.
    const bool plainName = !name.empty() && name != "." && name != ".." &&
                           name.find_first_of("/\\") == std::string::npos && IsListedName(name);
    currentPath = plainName ? PathOf(currentFolder, name) : std::string();
    if (!currentPath.empty() && zFile_Exists(currentPath.c_str())) zFile_Delete(currentPath.c_str());
  }
  // 9. Load: in turn when continuous.
  if (operationLocal.Get() == FileOperation::Load) {
    // Takes the file at counter and advances it, wrapping: with three files and counter 3, the
    // counter restarts at 0, picks the first file and becomes 1.
    if (continuously && !fileList.empty()) {
      if (counter < 0 || static_cast<size_t>(counter) >= fileList.size()) counter = 0;
      fileLocal = fileList[static_cast<size_t>(counter)];
      ++counter;
    }
    currentPath = PathOf(currentFolder, fileLocal.Get());
  }
  // 10. Format change.
  if (formatLocal.Get() != static_cast<uint64_t>(static_cast<int64_t>(currentFormatIndex)))
    SetParameters(static_cast<int64_t>(std::min<uint64_t>(formatLocal.Get(), INT64_MAX)));
  // 11. Refresh.
  if (refreshPending || operationLocal.Get() == FileOperation::Refresh || operationLocal.Get() == FileOperation::Delete) {
    ReloadFileList();
    RefreshChoices();
    refreshPending = false;
  }
}

// Acts on the operation that MainUpdate left, then resets it to Normal. The name display is
// written before the reset because SetFileNameDisplay writes only while the operation is not
// Normal.
void Local::LocalOperations() {
  switch (operationLocal.Get()) {
  case FileOperation::Normal:
  case FileOperation::Refresh:
    tool.loadStatus = zOK;
    break;
  case FileOperation::Load:
    // A failed load clears the shown name; a successful one shows only the file part of the path.
    tool.LoadSurfaceFile(currentPath);
    SetFileNameDisplay(tool.loadStatus != zOK ? std::string() : FileNameOf(currentPath));
    break;
  case FileOperation::Delete:
    // Success is judged by the file being gone afterwards: an empty path or a file that still
    // exists sets status 0. Only deleting the shown file drops the loaded surface.
    if (currentPath.empty() || zFile_Exists(currentPath.c_str())) {
      tool.loadStatus = 0;
    } else {
      tool.loadStatus = zOK;
      if (currentPath == DisplayedFilePath()) {
        tool.ClearLoadedData();
        SetFileNameDisplay("");
      }
    }
    break;
  default:
    break;
  }
  operationLocal = FileOperation::Normal;
}

// In continuous mode, takes the next listed file; otherwise takes the selected name. Either way it
// sets currentPath and the shown name, and an empty list or selection leaves both empty.
void Local::AutoLoadSelection() {
  if (!autoLoad.Get()) return;
  std::string name;
  if (loadModeLocal.Get() == LoadingMode::Continuously) {
    if (!fileList.empty()) {
      if (counter < 0 || static_cast<size_t>(counter) >= fileList.size()) counter = 0;
      name = fileList[static_cast<size_t>(counter)];
      ++counter;
    }
    currentPath = PathOf(currentFolder, name);
  } else {
    name = fileLocal.Get();
    currentPath = PathOf(currentFolder, name);
  }
  if (name.empty()) {
    fileStringLocal = std::string();
    return;
  }
  // The selection follows only names that are still listed; the shown name is written regardless.
  if (IsListedName(name)) fileLocal = name;
  fileStringLocal = name;
}

// TL_CHECK throws with `origin` when the list cannot be built or the folder cannot be listed.
std::vector<std::string> Local::ListFolder(const std::string& folder, const char* origin) const {
  Tl::Object names;
  TL_CHECK(zArrayList_Construct(names.Out(), zString_Type(), 100, nullptr), origin);
  TL_CHECK(zDirectory_ListFiles(folder.c_str(), "*", names.Get()), origin);
  std::vector<std::string> listed;
  for (zSize i = 0; i < zArrayList_Count(names.Get()); ++i)
    listed.emplace_back(zString_Text(*static_cast<zString*>(zArrayList_At(names.Get(), i))));
  return listed;
}

// A missing folder is logged as a user error and then thrown, leaving the old list in place.
void Local::ReloadFileList() {
  if (!zDirectory_Exists(currentFolder.c_str())) {
    // A file where the folder should be is named as such.
    Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserError, "SurfaceDataLoad",
                        zFile_Exists(currentFolder.c_str()) ? "The local path (%s) does not exist. It is a file, not a folder."
                                                            : "The local path (%s) does not exist.",
                        currentFolder.c_str());
    TL_THROW(zERROR_PARAMETER, kReloadOrigin);
  }
  const std::vector<std::string> listed = ListFolder(currentFolder, kReloadOrigin);
  fileList.clear();
  // An empty extension lists nothing.
  if (currentExtension.empty()) return;
  for (const std::string& name : listed) {
    if (name.find('.') == std::string::npos) continue;
    const std::string ext = ExtensionOf(name);
    // Matching is case-sensitive except that the four TIFF spellings match each other: with "tif",
    // "a.TIFF" is listed, while with "srf", "a.SRF" is not.
    if (ext == currentExtension || (IsTiffExtension(ext) && IsTiffExtension(currentExtension))) fileList.push_back(name);
  }
}

// Lists the bmp and png files (all lower or all upper case only) and selects the first. An empty
// or missing folder leaves the list empty without error.
void Local::ReloadIntensityFileList() {
  intensityFileList.clear();
  intensityFile.ClearChoices();
  if (intensityFolder.empty() || !zDirectory_Exists(intensityFolder.c_str())) return;
  for (const std::string& name : ListFolder(intensityFolder, kIntensityOrigin)) {
    if (name.find('.') == std::string::npos) continue;
    const std::string ext = ExtensionOf(name);
    if (ext == "bmp" || ext == "BMP" || ext == "png" || ext == "PNG") {
      intensityFileList.push_back(name);
      intensityFile.AddChoice(name);
    }
  }
  if (!intensityFileList.empty()) intensityFile = intensityFileList.front();
}

// Keeps the selected name if it is still listed, else takes the first name or none. When a refresh
// is pending, the format options are rebuilt and the current entry is reselected.
void Local::RefreshChoices() {
  const std::string remembered = fileLocal.Get();
  if (refreshPending) {
    formatLocal.ClearOptions();
    for (size_t i = 0; i < extensions.size(); ++i) formatLocal.AddOption(i, extensions[i]);
    formatLocal = static_cast<uint64_t>(static_cast<int64_t>(currentFormatIndex));
  }
  fileLocal.ClearChoices();
  for (const std::string& name : fileList) fileLocal.AddChoice(name);
  if (IsListedName(remembered)) fileLocal = remembered;
  else fileLocal = fileList.empty() ? std::string() : fileList.front();
}

void Local::SetFileNameDisplay(const std::string& name) {
  if (operationLocal.Get() != FileOperation::Normal) fileStringLocal = name;
}

zPoint3d64f Local::CustomOffsets() const { return {xOffset.Get(), yOffset.Get(), zOffset.Get()}; }
zPoint3d64f Local::CustomScales() const { return {xScale.Get(), yScale.Get(), zScale.Get()}; }

// Built like PathOf so that Delete can compare it with currentPath.
std::string Local::DisplayedFilePath() const { return currentFolder + "/" + fileStringLocal.Get(); }

std::string Local::IntensityPath() const { return PathOf(intensityFolder, intensityFile.Get()); }

// Example: "C:/data/a.srf" gives "a.srf", while "C:/data/" is returned whole.
std::string Local::FileNameOf(const std::string& path) {
  const size_t at = path.find_last_of("/\\");
  if (at == std::string::npos || at + 1 == path.size()) return path;
  return path.substr(at + 1);
}

} // namespace Nd::Tools

// TgIoExternalFileList::FileNameList: loads the chosen external file by its engine type. A file is
// selected (and its name shown) only once its load succeeded. The rescaling a load brings lives for
// that one update: every update starts without it, so a later update hands the engine no rescaling.
#include "ExternalFileList.h"
#include <Tl/Exception.h>
#include "FileListSupport.h"
#include "TgIoSupport.h"

namespace TgIoExternalFileList {
namespace {

constexpr const char* kGetOrigin = "TgIoExternalFileList::FileNameList::GetParamAttrs";
constexpr const char* kUpdateOrigin = "TgIoExternalFileList::FileNameList::UpdateParamAttrs";
constexpr const char* kSetOrigin = "TgIoExternalFileList::FileNameList::SetParamAttrs";

// The return values match the class's Rescaling enum: images give 2 (zoom), XYZ data gives 1
// (factor), and every other type gives 0 (none).
int RescalingOf(int fileType) {
  switch (fileType) {
  case ZYK_FILE_BMP: case ZYK_FILE_PNG: case ZYK_FILE_TIFF: case ZYK_FILE_RAW: return 2;
  case ZYK_FILE_XYZ: return 1;
  default: return 0;
  }
}

// Meshes are loaded, CMM and CSV files are imported with their type passed on, and TGCAL files are
// loaded as calibration parameters. Other types make no engine call and count as success.
zStatus LoadByType(ZykElement* element, const std::string& path, int fileType) {
  switch (fileType) {
  case ZYK_FILE_STL: case ZYK_FILE_OBJ: case ZYK_FILE_PLY: return ZykElement_LoadMeshFile(element, path.c_str());
  case ZYK_FILE_CMM: case ZYK_FILE_CSV: return ZykElement_ImportCalibrationParams(element, path.c_str(), fileType);
  case ZYK_FILE_TGCAL: return ZykElement_LoadCalibrationParams(element, path.c_str());
  default: return zOK; // images and scaled data are only made current
  }
}

} // namespace

// imageZoom and scalingFactor share one label; a successful Load shows at most one of them. Only
// imageZoom gets px/mm units.
FileNameList::FileNameList() {
  TgIo::Register(*this, operation, "operation", "Operation", false);
  operation.SetOneShot(true); // a file operation: carried out, then back to a "Normal" value
  TgIo::Register(*this, flieList, "flieList", "External Files");
  TgIo::Register(*this, fileName, "fileName", "File Name");
  TgIo::Register(*this, colorCoding, "colorCoding", "Color Operation");
  TgIo::Register(*this, imageZoom, "imageZoom", "Scaling [px/mm]");
  TgIo::Register(*this, scalingFactor, "scalingFactor", "Scaling [px/mm]");
  operation.EnableDescription();
  operation.AddOption(OperationNormal, Nd::Tools::NdText("Normal"));
  operation.AddOption(OperationLoad, Nd::Tools::NdText("Load"));
  operation.AddOption(OperationDelete, Nd::Tools::NdText("Delete"));
  operation.AddOption(OperationRefresh, Nd::Tools::NdText("Refresh"));
  operation.AddOption(OperationCompleted, Nd::Tools::NdText("Normal"));
  flieList.AddOption(0, Nd::Tools::NdText("Not Used"));
  TgIo::SetUnits(imageZoom, "px/mm");
  // These four start hidden; Load and UpdateParamAttrs reveal them as the file type calls for.
  for (Tl::Params::ParamsBase* member :
       std::initializer_list<Tl::Params::ParamsBase*>{&flieList, &colorCoding, &imageZoom, &scalingFactor})
    member->AddVisibility(Tl::Params::HIDDEN);
}

void FileNameList::GetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  // Without a slot, the zoom and factor are not read either.
  if (TgIo::ReadFileList(element, ZYK_FILES_EXTERNAL, operation, flieList, kGetOrigin) == nullptr) return;
  imageZoom = ZykGlobalParams_ImageZoom(gp);
  // Only the Z component is read. SetParamAttrs writes the single value back to all three
  // components.
  scalingFactor = ZykGlobalParams_RescalingFactor(gp).Z;
}

void FileNameList::UpdateFileNameList(zArrayList names) { TgIo::FillFileChoice(flieList, names); }

void FileNameList::ResetOperation() { operation = completed_ ? OperationCompleted : OperationNormal; }

void FileNameList::ForgetSelection() { selectedFile_ = -1; }

bool FileNameList::UpdateParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  const OperartionType op = operation;
  bool ok = true;
  // Cleared at the start of every update, so a rescaling set by Load reaches SetParamAttrs only
  // within that same update.
  rescaling_ = RescalingNone;
  if (ZykGlobalParams_DirChanged(gp, ZYK_FILES_EXTERNAL) != 0) {
    TgIo::ReadFileList(element, ZYK_FILES_EXTERNAL, operation, flieList, kUpdateOrigin);
    TL_CHECK(ZykGlobalParams_ResetDirChange(gp, ZYK_FILES_EXTERNAL), kUpdateOrigin);
    // The new list's indices no longer name the selected file.
    ForgetSelection();
  }
  switch (op) {
  case OperationNormal: completed_ = true; break;
  case OperationLoad:
    if (TgIo::Shown(flieList)) {
      const int loaded = Load(element);
      // A failed load ends the update at once: no visibility change and no SetParamAttrs.
      if (loaded < 0) return false;
      // Load returns 0 when the file could not be made current. The update then goes on but skips
      // the engine step below.
      ok = loaded == 1;
    }
    break;
  case OperationDelete:
    if (TgIo::Shown(flieList)) {
      const int index = static_cast<int>(flieList.Get()) - 1;
      if (index >= 0) {
        ok = TgIo::DeleteFile(element, ZYK_FILES_EXTERNAL, index, flieList);
        if (ok) ResetOperation();
        // The selection is dropped whether or not the delete succeeded.
        ForgetSelection();
      }
    }
    break;
  case OperationRefresh:
    GetParamAttrs(element);
    ResetOperation();
    ForgetSelection();
    break;
  case OperationCompleted: completed_ = false; break;
  default: break;
  }
  TgIo::Show(flieList, operation == OperationLoad || operation == OperationDelete);
  // Only after success: the slot's surface type is set, colour coding is shown and written only
  // for a RAW file, and the file name and rescaling are handed to the engine.
  if (ok) {
    ZYKElementInputFiles* files = ZykElement_InputFiles(element, ZYK_FILES_EXTERNAL);
    ok = files != nullptr;
    if (ok) {
      ZYKElementInputFiles_SetOutputSufaceType(files);
      TgIo::Show(colorCoding, ZYKElementInputFiles_FileType(files) == ZYK_FILE_RAW);
      if (TgIo::Shown(colorCoding)) colorCoding.SetParamAttrs(ZykElement_SensorConfig(element), 0);
    }
    SetParamAttrs(element);
  }
  return ok;
}

int FileNameList::Load(ZykElement* element) {
  const int index = static_cast<int>(flieList.Get()) - 1;
  // Choice 0 with Load chosen clears the selection and the name, and counts as success without a
  // reset, so Load stays chosen.
  if (index < 0) {
    ForgetSelection();
    fileName = std::string();
    return 1;
  }
  ZYKElementInputFiles* files = ZykElement_InputFiles(element, ZYK_FILES_EXTERNAL);
  // After a failure the engine's current file is the selected one again, not the one that failed.
  auto restore = [&] {
    if (files != nullptr && selectedFile_ >= 0) ZYKElementInputFiles_SetCurrentFileIndex(files, selectedFile_);
  };
  if (!TgIo::MakeCurrent(files, index)) {
    restore();
    return 0;
  }
  const int type = ZYKElementInputFiles_FileType(files);
  const std::string path = ZYKElementInputFiles_PathName(files);
  std::string base;
  // A load counts as failed if the engine load fails or the base name cannot be taken from the
  // path. Either way the previous selection is made current again.
  if (LoadByType(element, path, type) != zOK || TgIo::BaseName(path, base) != zOK) {
    restore();
    return -1;
  }
  // The selection and rescaling change only after a full success. The choice returns to 0 because
  // the name is now shown in fileName.
  selectedFile_ = index;
  rescaling_ = RescalingOf(type);
  TgIo::Show(scalingFactor, rescaling_ == RescalingFactor);
  TgIo::Show(imageZoom, rescaling_ == RescalingZoom);
  fileName = base;
  ResetOperation();
  flieList = 0;
  return 1;
}

void FileNameList::SetParamAttrs(ZykElement* element) {
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  ZYKElementInputFiles* files = ZykElement_InputFiles(element, ZYK_FILES_EXTERNAL);
  std::string base;
  // The name is empty unless a file is selected and the slot exists.
  if (selectedFile_ >= 0 && files != nullptr)
    TL_CHECK(TgIo::BaseName(ZYKElementInputFiles_PathName(files), base), kSetOrigin);
  fileName = base;
  // The engine's rescaling switch is on only in the update whose Load brought an XYZ file; every
  // other update turns it off.
  TL_CHECK(ZykGlobalParams_SetUseRescaling(gp, rescaling_ == RescalingFactor ? 1 : 0), kSetOrigin);
  if (rescaling_ == RescalingFactor) {
    const double s = scalingFactor;
    // Example: a scalingFactor of 2.5 becomes {2.5, 2.5, 2.5}.
    TL_CHECK(ZykGlobalParams_SetRescalingFactor(gp, ZykVector3d{s, s, s}), kSetOrigin);
  }
  // The zoom is written on every call, whether or not it is shown.
  ZykGlobalParams_SetImageZoom(gp, imageZoom);
}

} // namespace TgIoExternalFileList

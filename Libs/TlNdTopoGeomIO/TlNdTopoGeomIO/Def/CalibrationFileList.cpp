// TgIoCalibrationFileList::FileNameList: the configuration files of slot 2. An operation that does not
// complete stays chosen, so the next update tries it again; a completed one resets the operation.
#include "CalibrationFileList.h"
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include "FileListSupport.h"
#include "TgIoSupport.h"

namespace TgIoCalibrationFileList {
namespace {
constexpr const char* kGetOrigin = "TgIoCalibrationFileList::FileNameList::GetParamAttrs";
constexpr const char* kUpdateOrigin = "TgIoCalibrationFileList::FileNameList::UpdateParamAttrs";
} // namespace

// The status reads "Not Aligned" until an update replaces it with the configuration's calibration
// date.
FileNameList::FileNameList() : status(std::string(Nd::Tools::NdText("Not Aligned"))) {
  TgIo::Register(*this, operation, "operation", "Operation", false);
  operation.SetOneShot(true); // a file operation: carried out, then back to a "Normal" value
  TgIo::Register(*this, flieList, "flieList", "Initialization File");
  TgIo::Register(*this, fileName, "fileName", "Configuration Name");
  TgIo::Register(*this, status, "status", "Alignment Status");
  // The description is filled by ReadFileList with the folder of slot 2.
  operation.EnableDescription();
  operation.AddOption(OperationNormal, Nd::Tools::NdText("Normal"));
  operation.AddOption(OperationLoad, Nd::Tools::NdText("Load"));
  operation.AddOption(OperationSave, Nd::Tools::NdText("Save"));
  operation.AddOption(OperationDelete, Nd::Tools::NdText("Delete"));
  operation.AddOption(OperationRefresh, Nd::Tools::NdText("Refresh"));
  // Normal and Completed carry the same label, and ResetOperation alternates between them.
  // Completed is picked while completed_ is true, and that flag is set by an update that sees
  // Normal and cleared by one that sees Completed. Trace: a reset gives Normal, the next update
  // sets completed_, the next reset gives Completed, and the update after that clears completed_.
  operation.AddOption(OperationCompleted, Nd::Tools::NdText("Normal"));
  flieList.AddOption(0, Nd::Tools::NdText("Not Used"));
  // Both start hidden; each update shows them only for the operation that needs them.
  flieList.AddVisibility(Tl::Params::HIDDEN);
  fileName.AddVisibility(Tl::Params::HIDDEN);
}

void FileNameList::GetParamAttrs(ZykElement* element) {
  // Throws with kGetOrigin when the slot's folder cannot be set up.
  TgIo::ReadFileList(element, ZYK_FILES_CONFIGURATION, operation, flieList, kGetOrigin);
}

void FileNameList::UpdateFileNameList(zArrayList names) { TgIo::FillFileChoice(flieList, names); }

void FileNameList::ResetOperation() { operation = completed_ ? OperationCompleted : OperationNormal; }

bool FileNameList::UpdateParamAttrs(ZykElement* element) {
  ZykSensorConfig* config = ZykElement_SensorConfig(element);
  ZykGlobalParams* gp = ZykElement_GlobalParams(element);
  // The operation is taken before any work, so the switch runs what was chosen. The visibility
  // below follows the value the switch leaves: after a successful Load the value is Normal or
  // Completed and the list hides; a failed one stays Load and keeps the list shown.
  const OperartionType op = operation;
  bool ok = true;
  // A changed folder re-reads the names, which also puts the choice back to 0, then clears the
  // engine's change flag so the next update does not re-read.
  if (ZykGlobalParams_DirChanged(gp, ZYK_FILES_CONFIGURATION) != 0) {
    TgIo::ReadFileList(element, ZYK_FILES_CONFIGURATION, operation, flieList, kUpdateOrigin);
    TL_CHECK(ZykGlobalParams_ResetDirChange(gp, ZYK_FILES_CONFIGURATION), kUpdateOrigin);
  }
  switch (op) {
  case OperationNormal: completed_ = true; break;
  case OperationLoad: ok = Load(element, config, gp); break;
  case OperationSave: ok = Save(element, gp); break;
  case OperationDelete: ok = Delete(element); break;
  case OperationRefresh:
    GetParamAttrs(element);
    ResetOperation();
    // Refreshes the status right after the re-read.
    status = std::string(ZykSensorConfig_CalibrationDate(config));
    break;
  case OperationCompleted: completed_ = false; break;
  default: break;
  }
  TgIo::Show(fileName, operation == OperationSave);
  TgIo::Show(flieList, operation == OperationLoad || operation == OperationDelete);
  // The status is rewritten on every update, whatever the operation did.
  status = std::string(ZykSensorConfig_CalibrationDate(config));
  TgIo::Show(status, ZykGlobalParams_ProfileRecordingMode(gp) != 7075);
  ZYKElementInputFiles* files = ZykElement_InputFiles(element, ZYK_FILES_CONFIGURATION);
  // The final set-up runs only if the operation succeeded. A failed operation returns false
  // without it.
  if (ok) ok = files != nullptr && ZYKElementInputFiles_Setup(files) == zOK;
  return ok;
}

bool FileNameList::Load(ZykElement* element, ZykSensorConfig* config, ZykGlobalParams* gp) {
  // Choice values are 1-based over the names, so choice 3 means file index 2. Choice 0 gives -1,
  // and the call does nothing and returns true with Load still chosen.
  const int index = static_cast<int>(flieList.Get()) - 1;
  if (!TgIo::Shown(flieList) || index < 0) return true; // the choice comes first
  ZYKElementInputFiles* files = ZykElement_InputFiles(element, ZYK_FILES_CONFIGURATION);
  // A file that vanished is a failure: nothing is re-read, so edits not yet in the engine stay.
  if (!TgIo::MakeCurrent(files, index)) return false;
  // Only 1 is success; negative statuses are failures too.
  const bool ok = ZykElement_OpenSensorConfigration(element, ZYKElementInputFiles_PathName(files)) == zOK;
  if (ok) {
    status = std::string(ZykSensorConfig_CalibrationDate(config));
    ResetOperation();
  }
  TgIo::ReportEngineMessage(gp);
  return ok;
}

bool FileNameList::Save(ZykElement* element, ZykGlobalParams* gp) {
  const std::string& name = fileName.Get();
  // An empty name does nothing and leaves Save chosen.
  if (name.empty()) return true;
  if (name.find('\0') != std::string::npos) {
    // The engine takes a C text and would see only the part before the NUL: refuse the name here.
    Tl::Logging::Tl_Log(__LINE__, __FILE__, Tl::Logging::LevelUserError, "TlLogUserError", "%s",
                        Nd::Tools::NdText("Configuration name refused: the name holds a NUL character."));
    return false;
  }
  if (ZykGlobalParams_SetCalibCoreName(gp, name.c_str()) != zOK) {
    TgIo::ReportEngineMessage(gp);
    return false;
  }
  // An unchanged name stores nothing, returns true and leaves Save chosen, because no reset
  // happens on this path.
  if (ZykGlobalParams_IsCalibCoreNameChanged(gp) == 0) return true;
  // A failed store returns false before the engine message is reported and before the operation is
  // reset.
  if (ZykElement_StoreSensorConfigration(element, 0) != zOK) return false;
  TgIo::ReportEngineMessage(gp);
  ZYKElementInputFiles* files = ZykElement_InputFiles(element, ZYK_FILES_CONFIGURATION);
  const bool ok = files != nullptr && ZYKElementInputFiles_Setup(files) == zOK;
  if (ok) TgIo::TakeFileNames(files, flieList);
  // Resets the operation and the choice even when the re-set-up failed, so only the returned value
  // shows that failure.
  ResetOperation();
  flieList = 0;
  return ok;
}

bool FileNameList::Delete(ZykElement* element) {
  // Same 1-based rule as Load: choice 0 does nothing and returns true.
  const int index = static_cast<int>(flieList.Get()) - 1;
  if (!TgIo::Shown(flieList) || index < 0) return true;
  const bool ok = TgIo::DeleteFile(element, ZYK_FILES_CONFIGURATION, index, flieList);
  if (ok) ResetOperation();
  return ok;
}

} // namespace TgIoCalibrationFileList

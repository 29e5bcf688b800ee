// TgIoReferenceFileList::FileNameList: shows the names of the reference files; nothing acts on its
// operation.
#include "ReferenceFileList.h"
#include "FileListSupport.h"
#include "TgIoSupport.h"

namespace TgIoReferenceFileList {

FileNameList::FileNameList() {
  TgIo::Register(*this, operation, "operation", "Operation", false);
  operation.SetOneShot(true); // a file operation: carried out, then back to a "Normal" value
  TgIo::Register(*this, flieList, "flieList", "File List");
  TgIo::Register(*this, fileName, "fileName", "FileName");
  operation.EnableDescription();
  operation.AddOption(OperationNormal, Nd::Tools::NdText("Normal"));
  operation.AddOption(OperationLoad, Nd::Tools::NdText("Load"));
  operation.AddOption(OperationDelete, Nd::Tools::NdText("Delete"));
  operation.AddOption(OperationRefresh, Nd::Tools::NdText("Refresh"));
  operation.AddOption(OperationCompleted, Nd::Tools::NdText("Complete"));
  flieList.AddOption(0, Nd::Tools::NdText("Not Used"));
  flieList.AddVisibility(Tl::Params::HIDDEN);
  fileName.AddVisibility(Tl::Params::HIDDEN);
}

void FileNameList::GetParamAttrs(ZykElement* element) {
  TgIo::ReadFileList(element, ZYK_FILES_REFERENCE, operation, flieList, "TgIoReferenceFileList::FileNameList::GetParamAttrs");
}

void FileNameList::UpdateFileNameList(zArrayList names) { TgIo::FillFileChoice(flieList, names); }

} // namespace TgIoReferenceFileList

// TgIoReferenceFileList::FileNameList: shows the names of the reference files; nothing acts on its
// operation.
#include "ReferenceFileList.h"
#include "FileListSupport.h"
#include "TgIoSupport.h"

namespace TgIoReferenceFileList {

FileNameList::FileNameList() {
  TgIo::Register(*this, operation, "operation", "Operation", false);
  TgIo::Register(*this, flieList, "flieList", "File List");
  TgIo::Register(*this, fileName, "fileName", "FileName");
  operation.EnableDescription();
  operation.AddOption(OperationNormal, TgIo::Tr("Normal"));
  operation.AddOption(OperationLoad, TgIo::Tr("Load"));
  operation.AddOption(OperationDelete, TgIo::Tr("Delete"));
  operation.AddOption(OperationRefresh, TgIo::Tr("Refresh"));
  operation.AddOption(OperationCompleted, TgIo::Tr("Complete"));
  flieList.AddOption(0, TgIo::Tr("Not Used"));
  flieList.AddVisibility(Tl::Params::HIDDEN);
  fileName.AddVisibility(Tl::Params::HIDDEN);
}

void FileNameList::GetParamAttrs(ZykElement* element) {
  TgIo::ReadFileList(element, ZYK_FILES_REFERENCE, operation, flieList, "TgIoReferenceFileList::FileNameList::GetParamAttrs");
}

void FileNameList::UpdateFileNameList(zArrayList names) { TgIo::FillFileChoice(flieList, names); }

} // namespace TgIoReferenceFileList

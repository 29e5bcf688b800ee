/*
 * Helpers shared by the file-list parameter groups. ReadFileList writes the slot's folder into the
 * operation's description, sets the slot up (on failure it throws a text naming the folder), and
 * rebuilds the choice through TakeFileNames and FillFileChoice. The choice offers 0 "Not Used" and
 * then 1..n, where value v names engine file index v-1. MakeCurrent and DeleteFile work on that
 * zero-based index, and DeleteFile re-sets up the slot and takes over the new names afterwards.
 */
#include "FileListSupport.h"
#include <string>
#include <vector>
#include <Tl/Exception.h>
#include <zApi/zArray.h>
#include <zApi/zFile.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>
#include "TgIoSupport.h"

namespace TgIo {

namespace {

// Why a slot's folder could not be set up, naming it as this machine has it: off Windows a drive
// path ("C:/TlTools/...") lies in a folder of the user's (~/.zapi-drives), which may be what failed.
std::string FolderProblem(const char* folder) {
  std::string text = "the folder '" + std::string(folder) + "' cannot be made or read";
  // The buffer doubles from 1024 while the engine reports it too small. The last try is 1<<20
  // bytes, after which the generic text is kept.
  for (std::vector<char> native(1024); native.size() <= (size_t{1} << 20); native.resize(native.size() * 2)) {
    const zStatus status = zPath_ToNative(folder, native.data(), static_cast<zSize>(native.size()));
    if (status == zERROR_BUFFER_SIZE) continue;
    // The native path is added only when it differs from the engine's text.
    if (status == zOK && std::string(native.data()) != folder)
      text = "the folder '" + std::string(native.data()) + "' (" + folder + ") cannot be made or read";
    break;
  }
  return text;
}

} // namespace

void FillFileChoice(Tl::Params::Enum<unsigned int>& choice, zArrayList names) {
  // Clears the value and all options before refilling, so no old names stay behind.
  choice = 0;
  choice.ClearOptions();
  choice.AddOption(0, Nd::Tools::NdText("Not Used"));
  const zSize count = zArrayList_Count(names);
  for (zSize i = 0; i < count; ++i) {
    const auto* name = static_cast<const zString*>(zArrayList_At(names, i));
    // List position i becomes option i+1, leaving 0 for "Not Used".
    choice.AddOption(static_cast<unsigned int>(i + 1), zString_Text(name != nullptr ? *name : nullptr));
  }
}

ZYKElementInputFiles* ReadFileList(ZykElement* element, int slot, Tl::Params::ParamsBase& operation,
                                   Tl::Params::Enum<unsigned int>& choice, const char* origin) {
  ZYKElementInputFiles* files = ZykElement_InputFiles(element, slot);
  if (files == nullptr) return nullptr;
  // The buffer holds the whole folder text, however long the folder is.
  const char* format = Nd::Tools::NdText("File Directory:  %s");
  const char* folder = ZYKElementInputFiles_Directory(files);
  // Sized for format plus folder plus terminator. The %s itself is replaced, so the result fits. A
  // failed print leaves the old description.
  std::vector<char> text(zStrLength(format) + zStrLength(folder) + 1, '\0');
  if (zStrPrintf(text.data(), text.size(), format, folder) == zOK) operation.SetDescription(text.data());
  if (const zStatus status = ZYKElementInputFiles_Setup(files); status != zOK)
    TL_THROW_TEXT(status, origin, FolderProblem(folder));
  TakeFileNames(files, choice);
  return files;
}

void TakeFileNames(ZYKElementInputFiles* files, Tl::Params::Enum<unsigned int>& choice) {
  // Without a name list the choice still goes to 0, but its options stay as they were.
  if (zArrayList names = ZYKElementInputFiles_FileNameList(files)) FillFileChoice(choice, names);
  else choice = 0;
}

bool MakeCurrent(ZYKElementInputFiles* files, int index) {
  // Stops at the first failing step, so a missing slot never reaches the engine calls.
  return files != nullptr && ZYKElementInputFiles_SetCurrentFileIndex(files, index) == zOK &&
         ZYKElementInputFiles_PathNameExists(files) != 0;
}

bool DeleteFile(ZykElement* element, int slot, int index, Tl::Params::Enum<unsigned int>& choice) {
  ZYKElementInputFiles* files = ZykElement_InputFiles(element, slot);
  if (!MakeCurrent(files, index)) return false;
  const bool deleted = zFile_Delete(ZYKElementInputFiles_PathName(files)) == zOK;
  // The choice goes back to 0 as soon as the delete was tried, even when it failed.
  choice = 0;
  if (!deleted || ZYKElementInputFiles_Setup(files) != zOK) return false;
  TakeFileNames(files, choice);
  return true;
}

} // namespace TgIo

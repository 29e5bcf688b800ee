// Input-file slots: the files of one folder, sorted by name, and the current one.
#include <ZykTopoGeomLib/ZykInputFiles.h>
#include <new>
#include <zApi/zArray.h>
#include <zApi/zFile.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>
#include "Api.h"
#include "FileIO.h"

using namespace ZykTopo;

namespace {

// The extension is compared in full with each key of the table, so both "tif" and "tiff" give
// ZYK_FILE_TIFF, while "stlx" or a name without an extension gives 0.
int FileTypeOf(const std::string& name) {
  static const std::pair<const char*, int> types[] = {
      {"stl", ZYK_FILE_STL}, {"obj", ZYK_FILE_OBJ},     {"ply", ZYK_FILE_PLY},     {"bmp", ZYK_FILE_BMP},
      {"xyz", ZYK_FILE_XYZ}, {"cmm", ZYK_FILE_CMM},     {"csv", ZYK_FILE_CSV},     {"tgcal", ZYK_FILE_TGCAL},
      {"png", ZYK_FILE_PNG}, {"tif", ZYK_FILE_TIFF},    {"tiff", ZYK_FILE_TIFF},   {"raw", ZYK_FILE_RAW},
  };
  const std::string ext = LowerExtension(name);
  for (const auto& [e, type] : types)
    if (ext == e) return type;
  return 0;
}

// The name of the current file; only called while there is one. The list is handed out, so an entry
// that is gone reads as an empty name.
std::string CurrentName(const ZYKElementInputFiles& f) {
  const auto* name = static_cast<const zString*>(zArrayList_At(f.nameList.get(), static_cast<zSize>(f.current)));
  return name != nullptr ? zString_Text(*name) : "";
}

int FileCount(const ZYKElementInputFiles& f) { return static_cast<int>(zArrayList_Count(f.nameList.get())); }

} // namespace

extern "C" {

const char* ZYKElementInputFiles_Directory(ZYKElementInputFiles* f) {
  return GuardValue<const char*>("ZYKElementInputFiles_Directory", "", {},
                                 [&] { return f != nullptr ? f->directory.c_str() : ""; });
}

// Creates the folder first, then lists its matching files into a fresh list; only when the listing
// succeeds does that list replace nameList, so a failed Setup leaves the previous names and
// current index as they were.
zStatus ZYKElementInputFiles_Setup(ZYKElementInputFiles* f) {
  return GuardStatus("ZYKElementInputFiles_Setup", {}, {}, [&]() -> zStatus {
    if (f == nullptr) return zFAIL;
    // A folder that cannot be mapped is a wrong parameter; one that cannot be made or read a failed I/O.
    if (const zStatus made = zDirectory_Create(f->directory.c_str()); made != zOK)
      return made == zERROR_IO ? zERROR_IO : zERROR_PARAMETER;
    zArrayList raw = nullptr;
    // A list that cannot be constructed is thrown as std::bad_alloc rather than returned as a
    // status.
    if (zArrayList_Construct(&raw, zString_Type(), 0, nullptr) != zOK) throw std::bad_alloc();
    ObjectHandle list(raw);
    // The configuration slot lists only "*.tgcfg" files; every other slot lists every file.
    const char* pattern = f->slot == ZYK_FILES_CONFIGURATION ? "*.tgcfg" : "*";
    if (zDirectory_ListFiles(f->directory.c_str(), pattern, list.get()) != zOK) return zERROR_IO;
    f->nameList = std::move(list);
    // No file is current after a new listing, so the functions below that read the current file
    // return 0 or "" until SetCurrentFileIndex picks one.
    f->current = -1;
    return zOK;
  });
}

// Hands out the list that f itself still holds through nameList, not a copy of it.
zArrayList ZYKElementInputFiles_FileNameList(ZYKElementInputFiles* f) {
  return GuardValue<zArrayList>("ZYKElementInputFiles_FileNameList", nullptr, {},
                                [&] { return f != nullptr ? f->nameList.get() : nullptr; });
}

zStatus ZYKElementInputFiles_SetCurrentFileIndex(ZYKElementInputFiles* f, int index) {
  return GuardStatus("ZYKElementInputFiles_SetCurrentFileIndex", {}, Args(index), [&]() -> zStatus {
    if (f == nullptr) return zFAIL;
    // The index is checked by InRange against the number of listed names; when it is refused,
    // current keeps its previous value.
    if (!InRange(index, FileCount(*f))) return zERROR_RANGE;
    f->current = index;
    return zOK;
  });
}

int ZYKElementInputFiles_PathNameExists(ZYKElementInputFiles* f) {
  return GuardValue<int>("ZYKElementInputFiles_PathNameExists", 0, {}, [&]() -> int {
    if (f == nullptr || f->current < 0) return 0;
    // The path is built from directory, a "/" and the current name, the same way PathName builds
    // it.
    return zFile_Exists((f->directory + "/" + CurrentName(*f)).c_str()) ? 1 : 0;
  });
}

const char* ZYKElementInputFiles_PathName(ZYKElementInputFiles* f) {
  return GuardValue<const char*>("ZYKElementInputFiles_PathName", "", {}, [&]() -> const char* {
    if (f == nullptr || f->current < 0) return "";
    // The path is kept in f->currentPath so that the returned pointer stays valid after the lambda
    // returns, until the next call on the same f changes that string.
    f->currentPath = f->directory + "/" + CurrentName(*f);
    return f->currentPath.c_str();
  });
}

int ZYKElementInputFiles_FileType(ZYKElementInputFiles* f) {
  return GuardValue<int>("ZYKElementInputFiles_FileType", 0, {}, [&]() -> int {
    if (f == nullptr || f->current < 0) return 0;
    return FileTypeOf(CurrentName(*f));
  });
}

zStatus ZYKElementInputFiles_SetOutputSufaceType(ZYKElementInputFiles* f) {
  return GuardStatus("ZYKElementInputFiles_SetOutputSufaceType", {}, {}, [&]() -> zStatus {
    if (f == nullptr) return zFAIL;
    // Without a current file the output type is set to 0 rather than refused, so this always
    // returns zOK for a non-null f.
    f->outputSurfaceType = f->current < 0 ? 0 : FileTypeOf(CurrentName(*f));
    return zOK;
  });
}

} // extern "C"

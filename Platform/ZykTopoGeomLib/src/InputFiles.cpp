// Input-file slots: the files of one folder, sorted by name, and the current one.
#include <ZykTopoGeomLib/ZykInputFiles.h>
#include <algorithm>
#include <filesystem>
#include <new>
#include <zApi/zArray.h>
#include <zApi/zString.h>
#include "Api.h"
#include "FileIO.h"

using namespace ZykTopo;

namespace {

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

bool Listed(int slot, const std::string& name) {
  return slot != ZYK_FILES_CONFIGURATION || LowerExtension(name) == "tgcfg";
}

ObjectHandle MakeNameList(const std::vector<std::string>& names) {
  zArrayList raw = nullptr;
  if (zArrayList_Construct(&raw, zString_Type(), names.size(), nullptr) != zOK) throw std::bad_alloc();
  ObjectHandle list(raw);
  for (const std::string& name : names) {
    zString text = nullptr;
    if (zString_Construct(&text, name.c_str(), nullptr) != zOK) throw std::bad_alloc();
    if (zArrayList_Add(list.get(), &text) != zOK) {
      zObject_Destroy(text);
      throw std::bad_alloc();
    }
  }
  return list;
}

} // namespace

extern "C" {

const char* ZYKElementInputFiles_Directory(ZYKElementInputFiles* f) {
  return GuardValue<const char*>("ZYKElementInputFiles_Directory", "", {},
                                 [&] { return f != nullptr ? f->directory.c_str() : ""; });
}

zStatus ZYKElementInputFiles_Setup(ZYKElementInputFiles* f) {
  return GuardStatus("ZYKElementInputFiles_Setup", {}, {}, [&]() -> zStatus {
    if (f == nullptr) return zFAIL;
    const std::string native = NativePath(f->directory);
    if (native.empty()) return zERROR_PARAMETER;
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::create_directories(native, ec);
    if (ec) return zERROR_IO;
    std::vector<std::string> names;
    for (fs::directory_iterator it(native, ec), end; !ec && it != end; it.increment(ec)) {
      std::error_code typeError;
      if (!it->is_regular_file(typeError)) continue;
      std::string name = it->path().filename().string();
      if (Listed(f->slot, name)) names.push_back(std::move(name));
    }
    if (ec) return zERROR_IO;
    std::sort(names.begin(), names.end());
    ObjectHandle list = MakeNameList(names);
    f->names = std::move(names);
    f->nameList = std::move(list);
    f->current = -1;
    return zOK;
  });
}

zArrayList ZYKElementInputFiles_FileNameList(ZYKElementInputFiles* f) {
  return GuardValue<zArrayList>("ZYKElementInputFiles_FileNameList", nullptr, {},
                                [&] { return f != nullptr ? f->nameList.get() : nullptr; });
}

zStatus ZYKElementInputFiles_SetCurrentFileIndex(ZYKElementInputFiles* f, int index) {
  return GuardStatus("ZYKElementInputFiles_SetCurrentFileIndex", {}, Args(index), [&]() -> zStatus {
    if (f == nullptr) return zFAIL;
    if (!InRange(index, static_cast<int>(f->names.size()))) return zERROR_RANGE;
    f->current = index;
    return zOK;
  });
}

int ZYKElementInputFiles_PathNameExists(ZYKElementInputFiles* f) {
  return GuardValue<int>("ZYKElementInputFiles_PathNameExists", 0, {}, [&]() -> int {
    if (f == nullptr || f->current < 0) return 0;
    std::error_code ec;
    const std::string native = NativePath(f->directory + "/" + f->names[static_cast<size_t>(f->current)]);
    return !native.empty() && std::filesystem::is_regular_file(native, ec) ? 1 : 0;
  });
}

const char* ZYKElementInputFiles_PathName(ZYKElementInputFiles* f) {
  return GuardValue<const char*>("ZYKElementInputFiles_PathName", "", {}, [&]() -> const char* {
    if (f == nullptr || f->current < 0) return "";
    f->currentPath = f->directory + "/" + f->names[static_cast<size_t>(f->current)];
    return f->currentPath.c_str();
  });
}

int ZYKElementInputFiles_FileType(ZYKElementInputFiles* f) {
  return GuardValue<int>("ZYKElementInputFiles_FileType", 0, {}, [&]() -> int {
    if (f == nullptr || f->current < 0) return 0;
    return FileTypeOf(f->names[static_cast<size_t>(f->current)]);
  });
}

zStatus ZYKElementInputFiles_SetOutputSufaceType(ZYKElementInputFiles* f) {
  return GuardStatus("ZYKElementInputFiles_SetOutputSufaceType", {}, {}, [&]() -> zStatus {
    if (f == nullptr) return zFAIL;
    f->outputSurfaceType = f->current < 0 ? 0 : FileTypeOf(f->names[static_cast<size_t>(f->current)]);
    return zOK;
  });
}

} // extern "C"

// This user's own data folder and whether a folder takes new files, through the wide-character API.
#include <string>
#include <windows.h>

#include <zApi/zPath.h>
#include <zApi/zProgram.h>

#include "../BoundedText.h"
#include "../NativePath.h"
#include "../WriteProbe.h"
#include "WinText.h"

namespace {

// An environment variable as UTF-8 with '/' separators; empty when unset.
std::string Variable(const char* name) {
  std::string text = zApi::EnvironmentText(name);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

std::string TemporaryFolder() {
  std::wstring value(MAX_PATH + 1, L'\0');
  const DWORD length = GetTempPathW(static_cast<DWORD>(value.size()), value.data());
  if (length == 0 || length >= value.size()) return {};
  value.resize(length);
  std::string text = zapi::win::Utf8(value);
  for (char& c : text)
    if (c == '\\') c = '/';
  return text;
}

std::string WithoutTrailingSeparator(std::string folder) {
  // "C:/" keeps its separator.
  while (folder.size() > 3 && folder.back() == '/') folder.pop_back();
  return folder;
}

} // namespace

zStatus zDirectory_UserData(char* out, zSize capacity) {
  return zapi::Guard([&] {
    // The user's local application data, else the user's temporary folder.
    std::string folder = Variable("LOCALAPPDATA");
    if (folder.empty()) folder = TemporaryFolder();
    if (folder.empty()) return zapi::Refuse(out, capacity, zERROR_UNAVAILABLE);
    return zapi::PutText(out, capacity, WithoutTrailingSeparator(folder));
  });
}

zBool zDirectory_IsWritable(const char* path) {
  // A folder's read-only attribute says nothing about its entries, and access lists are many: a new
  // file that can be made is the answer. It goes when its handle closes.
  return zapi::IsWritableByProbe(path, static_cast<long>(GetCurrentProcessId()), [](const std::string& probe) {
    const std::wstring wide = zapi::win::WidePath(probe);
    if (wide.empty()) return zapi::Probe::Failed;
    const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE)
      return GetLastError() == ERROR_FILE_EXISTS ? zapi::Probe::Taken : zapi::Probe::Failed;
    CloseHandle(file);
    return zapi::Probe::Made;
  });
}

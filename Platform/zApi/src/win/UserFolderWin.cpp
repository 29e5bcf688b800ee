// This user's own data folder and whether a folder takes new files, through the wide-character API.
#include <atomic>
#include <string>
#include <windows.h>

#include <zApi/zPath.h>
#include <zApi/zProgram.h>

#include "../BoundedText.h"
#include "../NativePath.h"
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
  static std::atomic<unsigned> counter{0};
  const zStatus status = zapi::Guard([&] {
    std::string native;
    if (zStatus s = zapi::NativePath(path, native); s != zOK) return s;
    if (native.empty()) return zERROR_PARAMETER;
    // A folder's read-only attribute says nothing about its entries, and access lists are many: a new
    // file that can be made is the answer. It goes when its handle closes.
    for (int attempt = 0; attempt < 100; ++attempt) {
      const std::string probe = native + "/.zapi-write-probe-" + std::to_string(GetCurrentProcessId()) + "-" +
                                std::to_string(counter.fetch_add(1));
      const std::wstring wide = zapi::win::WidePath(probe);
      if (wide.empty()) return zERROR_PARAMETER;
      const HANDLE file = CreateFileW(wide.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
      if (file != INVALID_HANDLE_VALUE) {
        CloseHandle(file);
        return zOK;
      }
      if (GetLastError() != ERROR_FILE_EXISTS) return zERROR_IO;
    }
    return zERROR_IO;
  });
  return status == zOK ? 1 : 0;
}

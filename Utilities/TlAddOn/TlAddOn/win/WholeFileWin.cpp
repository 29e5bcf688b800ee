// What the manager asks of the file system on Windows, by wide names.
#include "../WholeFile.h"

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <sys/stat.h>

#include <windows.h>
#include <zApi/zWinText.h>

namespace TlAddOn {

bool IsRegularFile(const std::string& path) {
  const std::wstring wide = zApi::win::Wide(path);
  const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsFolder(const std::string& path) {
  const std::wstring wide = zApi::win::Wide(path);
  const DWORD attributes = wide.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(wide.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool RemoveFile(const std::string& path) {
  const std::wstring wide = zApi::win::Wide(path);
  return !wide.empty() && DeleteFileW(wide.c_str());
}

void OpenForReading(std::ifstream& file, const std::string& path) {
  // The stream opens the wide name; an empty one (not UTF-8) opens nothing.
  const std::wstring wide = zApi::win::Wide(path);
  if (!wide.empty()) file.open(wide.c_str(), std::ios::binary | std::ios::in);
}

std::string CurrentFolder() {
  // The manager's paths take '/' between names, as every call here does.
  const DWORD size = GetCurrentDirectoryW(0, nullptr);
  if (size == 0) return ".";
  std::wstring wide(size, L'\0');
  const DWORD length = GetCurrentDirectoryW(size, wide.data());
  if (length == 0 || length >= size) return ".";
  wide.resize(length);
  std::string folder = zApi::win::Utf8(wide);
  if (folder.empty()) return ".";
  for (char& c : folder)
    if (c == '\\') c = '/';
  // "C:/" keeps its separator; any other folder ends without one, as the manager joins names with '/'.
  if (folder.size() > 3 && folder.back() == '/') folder.pop_back();
  return folder;
}

std::optional<std::string> ReadWholeFile(const std::string& path) {
  const std::wstring wide = zApi::win::Wide(path);
  if (wide.empty()) return std::nullopt;
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  DWORD n = 0;
  bool ok = true;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &n, nullptr) != 0) && n > 0) bytes.append(buffer, n);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  return bytes;
}

FileStamp FileStamp::Of(const std::string& path) {
  FileStamp stamp;
  const std::wstring wide = zApi::win::Wide(path);
  if (wide.empty()) return stamp;
  // Opened for no access, only to read what identifies the file (volume, index, size, write time).
  const HANDLE file = CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return stamp;
  BY_HANDLE_FILE_INFORMATION info{};
  const bool read = GetFileInformationByHandle(file, &info);
  CloseHandle(file);
  if (!read || (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) return stamp;
  stamp.exists = true;
  stamp.device = info.dwVolumeSerialNumber;
  stamp.file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
  stamp.size = (static_cast<uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  const uint64_t ticks = (static_cast<uint64_t>(info.ftLastWriteTime.dwHighDateTime) << 32) |
                         info.ftLastWriteTime.dwLowDateTime;
  stamp.modified = static_cast<int64_t>(ticks);
  return stamp;
}

} // namespace TlAddOn

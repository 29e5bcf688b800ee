// The manager's writer on Windows: the temporary file is flushed (FlushFileBuffers), closed, and
// moved over the target with MoveFileExW(MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH).
#include "../WholeFile.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <io.h>
#include <sys/stat.h>

#include <windows.h>
#include <zApi/zWinText.h>

namespace TlAddOn {

WholeFileWriter::~WholeFileWriter() {
  if (fd_ >= 0) ::_close(fd_);
  if (!temp_.empty()) DeleteFileW(zApi::win::Wide(temp_).c_str());
}

bool WholeFileWriter::Open(const std::string& target) {
  static std::atomic<unsigned> counter{0};
  target_ = target;
  const size_t slash = target.find_last_of("/\\");
  const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
  const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string temp = folder + "." + name + ".partial-" + std::to_string(GetCurrentProcessId()) + "-" +
                       std::to_string(counter.fetch_add(1, std::memory_order_relaxed));
    const std::wstring wide = zApi::win::Wide(temp);
    if (wide.empty()) return false;
    const int fd = ::_wopen(wide.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _S_IREAD | _S_IWRITE);
    if (fd >= 0) {
      fd_ = fd;
      temp_ = std::move(temp);
      return true;
    }
    if (errno != EEXIST) return false;
  }
  return false;
}

bool WholeFileWriter::Write(const void* data, size_t size) {
  if (fd_ < 0 || failed_) return false;
  const auto* bytes = static_cast<const char*>(data);
  while (size > 0) {
    const unsigned chunk = size > (1u << 30) ? (1u << 30) : static_cast<unsigned>(size);
    const int written = ::_write(fd_, bytes, chunk);
    if (written < 0) {
      failed_ = true;
      return false;
    }
    bytes += written;
    size -= static_cast<size_t>(written);
  }
  return true;
}

bool WholeFileWriter::Commit() {
  if (fd_ < 0 || failed_) return false;
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(fd_));
  const bool synced = handle != INVALID_HANDLE_VALUE && FlushFileBuffers(handle);
  const bool closed = ::_close(fd_) == 0;
  fd_ = -1;
  if (!synced || !closed) return false;
  const std::wstring from = zApi::win::Wide(temp_), to = zApi::win::Wide(target_);
  if (from.empty() || to.empty() ||
      !MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
    return false;
  temp_.clear();
  return true;
}

bool WriteWholeFile(const std::string& path, std::string_view bytes) {
  WholeFileWriter writer;
  return writer.Open(path) && writer.Write(bytes.data(), bytes.size()) && writer.Commit();
}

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

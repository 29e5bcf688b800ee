#include <zApiTest/FileAge.h>

#include <stdexcept>
#include <windows.h>

namespace zApiTest {

void SetAge(const std::filesystem::path& path, std::chrono::seconds age) {
  const HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path.string() + " to set its time");
  FILETIME now{};
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER t{};
  t.LowPart = now.dwLowDateTime;
  t.HighPart = now.dwHighDateTime;
  t.QuadPart -= static_cast<ULONGLONG>(age.count()) * 10000000ULL; // steps of 100 ns
  const FILETIME then{t.LowPart, t.HighPart};
  const bool set = SetFileTime(h, &then, &then, &then);
  CloseHandle(h);
  if (!set) throw std::runtime_error("cannot set the time of " + path.string());
}

} // namespace zApiTest

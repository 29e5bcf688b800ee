// Starts one program again and again and counts the starts the system refuses, by error: the least
// that shows Wine refusing a start under load with error 1359 (ERROR_INTERNAL_ERROR). Not a test: run
// it by hand beside a load, e.g. eight at once:
//   wine64 StartRefusalCount.exe C:\path\to\any.exe 200
#include <windows.h>
#include <shellapi.h>

#include <cstdio>
#include <cwchar>
#include <map>
#include <string>

int main() {
  int argc = 0;
  wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  if (!argv || argc != 3) {
    std::fprintf(stderr, "usage: StartRefusalCount <program> <starts>\n");
    return 2;
  }
  std::wstring line = L"\"" + std::wstring(argv[1]) + L"\"";
  const long starts = std::wcstol(argv[2], nullptr, 10);
  std::map<DWORD, long> refused;
  long total = 0;
  for (long i = 0; i < starts; ++i) {
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process)) {
      ++refused[GetLastError()];
      ++total;
      continue;
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
  }
  for (const auto& [error, count] : refused) std::printf("error %lu: %ld\n", error, count);
  std::printf("%ld of %ld starts refused\n", total, starts);
  return 0;
}

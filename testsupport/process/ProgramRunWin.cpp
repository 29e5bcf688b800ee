// CreateProcessW with the arguments quoted as the C runtime splits them, the environment block with the
// given variables replaced, the output and error streams in files of a temporary folder.
#include <process/ProgramRun.h>

#include "Capture.h"
#include "RunReport.h"

#include <windows.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWinText.h>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <cwctype>
#include <iostream>
#include <random>
#include <stdexcept>

namespace fs = std::filesystem;

namespace ZykTest {
namespace {

class Handle {
public:
  explicit Handle(HANDLE h) : h_(h) {}
  ~Handle() {
    if (h_ && h_ != INVALID_HANDLE_VALUE) CloseHandle(h_);
  }
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  HANDLE Get() const { return h_; }

private:
  HANDLE h_;
};

HANDLE OutputFile(const fs::path& file) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE)
    throw std::runtime_error("cannot create " + Utf8(file) + ": " + zApi::win::ErrorText(GetLastError()));
  return h;
}

// This process's environment with `env` replacing or adding variables (names compare without case,
// as Windows does), as a block for CreateProcessW.
std::wstring EnvironmentBlock(const std::map<std::string, std::string>& env) {
  const auto upper = [](std::wstring name) {
    for (wchar_t& c : name) c = static_cast<wchar_t>(towupper(c));
    return name;
  };
  std::map<std::wstring, std::pair<std::wstring, std::wstring>> byUpper;
  if (wchar_t* block = GetEnvironmentStringsW()) {
    for (const wchar_t* e = block; *e; e += wcslen(e) + 1) {
      const std::wstring entry(e);
      const size_t eq = entry.find(L'=', 1);
      if (eq == std::wstring::npos) continue;
      byUpper[upper(entry.substr(0, eq))] = {entry.substr(0, eq), entry.substr(eq + 1)};
    }
    FreeEnvironmentStringsW(block);
  }
  for (const auto& [key, value] : env) byUpper[upper(zApi::win::Wide(key))] = {zApi::win::Wide(key), zApi::win::Wide(value)};
  std::wstring environment;
  for (const auto& [ignored, entry] : byUpper) environment += entry.first + L"=" + entry.second + L'\0';
  environment += L'\0';
  return environment;
}

} // namespace

fs::path MakeTempFolder(const std::string& tag) {
  std::random_device seed;
  std::mt19937 random(seed());
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The tag is UTF-8 text, as every path in the programs.
    const fs::path folder = fs::temp_directory_path() /
                            zApi::SystemPath(tag + kScripts + "-" + std::to_string(random() % 1000000000u));
    std::error_code error;
    if (fs::create_directory(folder, error)) return fs::canonical(folder);
    if (error) break;
  }
  throw std::runtime_error("cannot make a temporary folder");
}

namespace {

// A window station of its own, made without WSF_VISIBLE (as a service's), and a desktop in it; both go
// with the object.
class UnseenStation {
public:
  UnseenStation() {
    static int count = 0;
    const std::wstring name = L"ZykTestUnseen-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++count);
    station_ = CreateWindowStationW(name.c_str(), 0, WINSTA_ALL_ACCESS, nullptr);
    if (!station_) throw std::runtime_error("cannot make a window station: " + zApi::win::ErrorText(GetLastError()));
    // A desktop is made in the calling process's station.
    const HWINSTA own = GetProcessWindowStation();
    if (SetProcessWindowStation(station_)) {
      desktop_ = CreateDesktopW(L"Default", nullptr, nullptr, 0, GENERIC_ALL, nullptr);
      SetProcessWindowStation(own);
    }
    if (!desktop_) {
      CloseWindowStation(station_); // the destructor does not run for a constructor that throws
      throw std::runtime_error("cannot make a desktop in the window station");
    }
    path_ = name + L"\\Default";
  }
  ~UnseenStation() {
    if (desktop_) CloseDesktop(desktop_);
    if (station_) CloseWindowStation(station_);
  }
  UnseenStation(const UnseenStation&) = delete;
  UnseenStation& operator=(const UnseenStation&) = delete;
  // "station\desktop", as STARTUPINFOW takes it.
  wchar_t* Path() { return path_.data(); }

private:
  HWINSTA station_ = nullptr;
  HDESK desktop_ = nullptr;
  std::wstring path_;
};

// Runs `program` on `desktop` (null: this process's), ended once `boundMs` passes (INFINITE: never).
ProgramRun Run(const fs::path& program, const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
               const fs::path& workingFolder, wchar_t* desktop, DWORD boundMs) {
  const Capture capture;
  const auto started = std::chrono::steady_clock::now();
  RunRecord record{program, args, env, workingFolder, {}, {}, {}};

  std::wstring environment = EnvironmentBlock(env);
  std::wstring line;
  // The system starts no program by a path of 260 characters or more: such a one by its short name.
  const std::wstring within = zApi::win::WithinMaxPath(zApi::PathText(program));
  zApi::win::AppendArgument(line, within.empty() ? program.wstring() : within);
  for (const std::string& arg : args) zApi::win::AppendArgument(line, zApi::win::Wide(arg));

  PROCESS_INFORMATION process{};
  for (int attempt = 1;; ++attempt) {
    const Handle out(OutputFile(capture.out)), err(OutputFile(capture.err));
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = out.Get();
    startup.hStdError = err.Get();
    startup.lpDesktop = desktop;
    // No application name: the system adds ".exe" to a program named without it.
    if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT, environment.data(),
                       workingFolder.empty() ? nullptr : workingFolder.c_str(), &startup, &process))
      break;
    const DWORD refused = GetLastError();
    record.refused = zApi::win::ErrorText(refused);
    record.took = std::chrono::steady_clock::now() - started;
    if (attempt == 1 && refused == ERROR_INTERNAL_ERROR) {
      // Wine, under load, now and then refuses a start with this, even of a program started before;
      // Windows has no such refusal. Nothing of the program ran: it is started once more, saying so.
      std::cout << "[ retried  ] " << Utf8(program) << ": not started: " << record.refused
                << ", which Wine gives under load; started once more\n"
                << std::flush;
      record.refused += "; started once more";
      RecordRun(record);
      record.refused.clear();
      Sleep(100);
      continue;
    }
    RecordRun(record);
    throw StartRefused("cannot start " + Utf8(program) + ": " + record.refused, refused);
  }
  const Handle thread(process.hThread), child(process.hProcess);
  const DWORD waited = WaitForSingleObject(child.Get(), boundMs);
  if (waited == WAIT_TIMEOUT) {
    TerminateProcess(child.Get(), 1);
    WaitForSingleObject(child.Get(), INFINITE);
    record.run = capture.Result(-1);
    record.run.timedOut = true;
  } else {
    DWORD code = 0;
    if (waited != WAIT_OBJECT_0 || !GetExitCodeProcess(child.Get(), &code))
      throw std::runtime_error("cannot wait for " + Utf8(program) + ": " + zApi::win::ErrorText(GetLastError()));
    record.run = capture.Result(static_cast<int>(code));
  }
  record.took = std::chrono::steady_clock::now() - started;
  RecordRun(record);
  return record.run;
}

} // namespace

ProgramRun RunProgram(const fs::path& program, const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, const fs::path& workingFolder) {
  return Run(program, args, env, workingFolder, nullptr, INFINITE);
}

ProgramRun RunProgramUnseen(const fs::path& program, const std::vector<std::string>& args, std::chrono::seconds bound) {
  UnseenStation station;
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(bound).count();
  return Run(program, args, {}, {}, station.Path(), static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1)));
}

} // namespace ZykTest

// RunProgram on Windows: CreateProcessW with the arguments quoted as the C runtime splits them, the
// environment block with the given variables replaced, the output and error streams in files.
#include <host/HostTestSupport.h>

#include <cwchar>
#include <cwctype>
#include <stdexcept>
#include <windows.h>

namespace fs = std::filesystem;

namespace TlPryxTest {
namespace {

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  const int size = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(size), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), out.data(), size);
  return out;
}

void AppendQuoted(std::wstring& line, const std::wstring& arg) {
  if (!line.empty()) line += L' ';
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
    line += arg;
    return;
  }
  line += L'"';
  for (size_t i = 0;; ++i) {
    size_t backslashes = 0;
    while (i < arg.size() && arg[i] == L'\\') {
      ++i;
      ++backslashes;
    }
    if (i == arg.size()) {
      line.append(backslashes * 2, L'\\');
      break;
    }
    line.append(arg[i] == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    line += arg[i];
  }
  line += L'"';
}

HANDLE OutputFile(const fs::path& file) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  const HANDLE h = CreateFileW(file.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create " + file.string());
  return h;
}

} // namespace

ProcessResult RunProgram(const fs::path& program, const std::vector<std::string>& args,
                         const std::map<std::string, std::string>& env) {
  TempDir capture;
  const fs::path outFile = capture / "out", errFile = capture / "err";

  // The environment: this process's, with `env` replacing or adding variables (names compare
  // without case, as Windows does).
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
  for (const auto& [key, value] : env) byUpper[upper(Wide(key))] = {Wide(key), Wide(value)};
  std::wstring environment;
  for (const auto& [ignored, entry] : byUpper) environment += entry.first + L"=" + entry.second + L'\0';
  environment += L'\0';

  std::wstring line;
  AppendQuoted(line, program.wstring());
  for (const std::string& arg : args) AppendQuoted(line, Wide(arg));

  const HANDLE out = OutputFile(outFile), err = OutputFile(errFile);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out;
  startup.hStdError = err;
  PROCESS_INFORMATION process{};
  // No application name: the system adds ".exe" to a program named without it.
  const BOOL started = CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_UNICODE_ENVIRONMENT,
                                      environment.data(), nullptr, &startup, &process);
  CloseHandle(out);
  CloseHandle(err);
  if (!started) throw std::runtime_error("cannot start " + program.string());
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  ProcessResult result;
  result.exitCode = static_cast<int>(code);
  result.out = ReadText(outFile);
  result.err = ReadText(errFile);
  return result;
}

bool IsLibraryLoaded(const fs::path& library) {
  return GetModuleHandleW(fs::absolute(library).wstring().c_str()) != nullptr;
}

} // namespace TlPryxTest

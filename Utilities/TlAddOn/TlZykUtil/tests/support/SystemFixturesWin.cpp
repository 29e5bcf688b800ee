// The fixtures that differ between systems, for Windows.
#include "ZykFixtures.h"

#include <filesystem>
#include <windows.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWinText.h>

namespace fs = std::filesystem;

namespace ZykFixtures {

// Windows links may need privilege, there is no POSIX shell, and the name to escape has an
// apostrophe and an ampersand.
const bool kLinksNeedPrivilege = true;
const bool kHasPosixShell = false;
const char* const kNameToEscape = "Custom & Co's";

// The script is ignored: a copy of the built probe program stands in, with ".exe" added to the
// name.
std::string FakeProgram(const std::string& folder, const std::string& name, const std::string&) {
  const std::string program = folder + "/" + name + ".exe";
  fs::copy_file(ZYK_PROBE_PROGRAM, zApi::SystemPath(program), fs::copy_options::overwrite_existing);
  return program;
}

// Overwrites the program with text, so Windows cannot start it.
void MakeUnstartable(const std::string& path) { WriteFile(path, "no program"); }

void WriteHostProgram(const std::string& path) {
  fs::create_directories(zApi::SystemPath(path).parent_path());
  fs::copy_file(ZYK_HOST_PROGRAM, zApi::SystemPath(path), fs::copy_options::overwrite_existing);
}

namespace {

// A folder link shows as a reparse point, and a missing path counts as no link.
bool IsLink(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

// Under Wine, which makes no Windows link: `command` ("ln -s", "rm") of the system below it on the
// system's names of `paths`, until `done` holds. Wine does not wait for such a program to end.
template <typename Done>
bool UnderWine(const wchar_t* program, const wchar_t* command, std::initializer_list<std::wstring> paths, Done done) {
  using UnixName = char*(CDECL*)(LPCWSTR);
  // The function is looked up at run time. On Windows itself it does not exist, so this returns
  // false and the link attempt fails.
  const auto unixName = reinterpret_cast<UnixName>(
      reinterpret_cast<void*>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name")));
  if (!unixName) return false;
  std::wstring line = command;
  for (const std::wstring& path : paths) {
    char* name = unixName(path.c_str());
    if (!name) return false;
    zApi::win::AppendArgument(line, zApi::win::Wide(name));
    // The Unix name comes from the process heap and is freed there once appended as a quoted
    // argument.
    HeapFree(GetProcessHeap(), 0, name);
  }
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(program, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  // Polls every 50 ms up to 600 times, about 30 seconds, for the effect to appear.
  for (int attempt = 0; attempt < 600 && !done(); ++attempt) Sleep(50);
  return done();
}

std::wstring Native(const std::string& path) { return zApi::SystemPath(path).make_preferred().wstring(); }

} // namespace

bool MakeFolderLink(const std::string& target, const std::string& link) {
  const std::wstring wideTarget = Native(target), wideLink = Native(link);
  // Lets the link be made without elevation where developer mode allows it.
  constexpr DWORD kUnprivileged = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  if (CreateSymbolicLinkW(wideLink.c_str(), wideTarget.c_str(), SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged) &&
      IsLink(wideLink))
    return true;
  // Falls back to "ln -s" of the system below Wine when no Windows link was made.
  return UnderWine(L"Z:\\bin\\ln", L"ln -s", {wideTarget, wideLink}, [&] { return IsLink(wideLink); });
}

bool RemoveFolderLink(const std::string& link) {
  const std::wstring wide = Native(link);
  const auto gone = [&] { return GetFileAttributesW(wide.c_str()) == INVALID_FILE_ATTRIBUTES; };
  // RemoveDirectoryW removes the link, not the target's contents. Under Wine, "rm" is used
  // instead, and success means the path is gone.
  return IsLink(wide) && (RemoveDirectoryW(wide.c_str()) || UnderWine(L"Z:\\bin\\rm", L"rm", {wide}, gone));
}

// Returns the 8.3 short form of the last path component. It is empty when the system gives none or
// the short name equals the long one.
std::string ShortName(const std::string& path) {
  const std::wstring wide = zApi::SystemPath(path).make_preferred().wstring();
  std::wstring shortPath(wide.size() + MAX_PATH, L'\0');
  const DWORD size = GetShortPathNameW(wide.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
  // A result of zero is failure, and one not below the buffer size is the size needed, so either
  // gives no name.
  if (size == 0 || size >= shortPath.size()) return {};
  shortPath.resize(size);
  const std::string name = zApi::PathText(fs::path(shortPath).filename());
  return name == zApi::PathText(zApi::SystemPath(path).filename()) ? std::string() : name;
}

// Drops the carriage return of each CRLF pair and keeps any lone one: "a\r\nb\r" becomes "a\nb\r".
std::string ConsoleLines(std::string text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return lines;
}

} // namespace ZykFixtures

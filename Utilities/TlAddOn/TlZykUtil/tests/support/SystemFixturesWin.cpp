// The fixtures that differ between systems, for Windows.
#include "ZykFixtures.h"

#include <filesystem>
#include <windows.h>
#include <zApi/zSystemPath.h>

namespace fs = std::filesystem;

namespace ZykFixtures {

const bool kLinksNeedPrivilege = true;
const bool kHasPosixShell = false;
const char* const kNameToEscape = "Custom & Co's";

std::string FakeProgram(const std::string& folder, const std::string& name, const std::string&) {
  const std::string program = folder + "/" + name + ".exe";
  fs::copy_file(ZYK_PROBE_PROGRAM, zApi::SystemPath(program), fs::copy_options::overwrite_existing);
  return program;
}

void MakeUnstartable(const std::string& path) { WriteFile(path, "no program"); }

void WriteHostProgram(const std::string& path) {
  fs::create_directories(zApi::SystemPath(path).parent_path());
  fs::copy_file(ZYK_HOST_PROGRAM, zApi::SystemPath(path), fs::copy_options::overwrite_existing);
}

std::string ShortName(const std::string& path) {
  const std::wstring wide = zApi::SystemPath(path).make_preferred().wstring();
  std::wstring shortPath(wide.size() + MAX_PATH, L'\0');
  const DWORD size = GetShortPathNameW(wide.c_str(), shortPath.data(), static_cast<DWORD>(shortPath.size()));
  if (size == 0 || size >= shortPath.size()) return {};
  shortPath.resize(size);
  const std::string name = zApi::PathText(fs::path(shortPath).filename());
  return name == zApi::PathText(zApi::SystemPath(path).filename()) ? std::string() : name;
}

std::string ConsoleLines(std::string text) {
  std::string lines;
  for (size_t i = 0; i < text.size(); ++i)
    if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n')) lines += text[i];
  return lines;
}

} // namespace ZykFixtures

// Long paths on Windows: the system's calls take the "\\?\" form from 248 characters (CreateDirectoryW's
// limit), the programs show such a path as people write it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <windows.h>
#include <zApi/zPath.h>
#include <zApi/zPathInside.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>
#include <zApi/zWinText.h>

namespace {

TEST(zApi_LongPaths, TheSystemsCallsTakeTheLongFormFrom248Characters) {
  const auto fill = [](std::wstring head, std::size_t length) {
    while (head.size() + 20 < length) head += L"\\Messreihe-\u6E2C\u5B9A-01";
    return head + L"\\" + std::wstring(length - head.size() - 1, L'z');
  };
  const std::wstring below = fill(L"C:\\Daten", 247), at = fill(L"C:\\Daten", 248), drive = fill(L"C:\\Daten", 300);
  std::wstring mixed = drive;
  mixed.insert(8, L"/./x/..");
  const std::wstring unc = fill(L"\\\\server\\share", 300), relative = fill(L"Daten", 300);
  const std::wstring device = fill(L"\\\\.\\pipe", 300), already = L"\\\\?\\" + drive;
  const struct {
    const char* name;
    std::wstring path, system;
  } cases[] = {
      {"short", L"C:\\Daten\\a.tif", L"C:\\Daten\\a.tif"},
      {"247 characters", below, below},
      {"248 characters", at, L"\\\\?\\" + at},
      {"300 characters", drive, L"\\\\?\\" + drive},
      {"'/', '.' and '..' resolved", mixed, L"\\\\?\\" + drive},
      {"a share", unc, L"\\\\?\\UNC\\" + unc.substr(2)},
      {"relative", relative, relative},
      {"a device's", device, device},
      {"already long", already, already},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zApi::LongPath(c.path).native(), c.system);
    EXPECT_EQ(zApi::win::WidePath(zApi::win::Utf8(c.path)), c.system);
    // Shown as written, without the prefix.
    const std::wstring shown = c.system.rfind(L"\\\\?\\UNC\\", 0) == 0 ? L"\\\\" + c.system.substr(8)
                               : c.system.rfind(L"\\\\?\\", 0) == 0   ? c.system.substr(4)
                                                                      : c.system;
    EXPECT_EQ(zApi::PathText(zApi::LongPath(c.path)), zApi::win::Utf8(shown));
  }
}

// Programs are started by a path within 260 characters: a longer one by its short name, where the
// volume keeps one.
TEST(zApi_LongPaths, ProgramsAreStartedByAPathWithin260Characters) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  std::string deep = zApi::win::Utf8(temp) + "zapi-within-" + std::to_string(GetCurrentProcessId());
  const std::string root = deep;
  while (deep.size() < 300) deep += "\\Messreihe-0123456789-Pr\xC3\xBC" "fung";
  ASSERT_EQ(zDirectory_Create(deep.c_str()), zOK);

  EXPECT_EQ(zApi::win::WithinMaxPath(root), zApi::win::Wide(root));
  const std::wstring within = zApi::win::WithinMaxPath(deep);
  if (within.empty()) {
    EXPECT_EQ(GetShortPathNameW(zApi::win::WidePath(deep).c_str(), nullptr, 0), 0u) << "a short name was there";
  } else {
    EXPECT_LT(within.size(), std::size_t{MAX_PATH});
    const DWORD attributes = GetFileAttributesW(within.c_str());
    EXPECT_TRUE(attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) << zApi::win::Utf8(within);
  }
  EXPECT_EQ(zApi::win::WithinMaxPath(deep + "\\missing.exe"), L""); // nothing to have a short name
  EXPECT_TRUE(zApi::RemoveTree(root));
}

// A step past 260 characters is judged as a short one: what exists there is found, under the name the
// file system keeps (its letter case), and new names below it are placed there. (The base stays short:
// Wine answers no final path, which the base is resolved to, past 260 characters.)
TEST(zApi_LongPaths, PathInsideJudgesStepsPast260Characters) {
  wchar_t temp[MAX_PATH + 1] = {};
  ASSERT_GT(GetTempPathW(MAX_PATH + 1, temp), 0u);
  const std::string root = zApi::win::Utf8(temp) + "zapi-inside-" + std::to_string(GetCurrentProcessId());
  std::string relative = "Messreihe-0123456789-Pr\xC3\xBC" "fung";
  while (root.size() + relative.size() < 300) relative += "\\Messreihe-0123456789-Pr\xC3\xBC" "fung";
  ASSERT_EQ(zDirectory_Create((root + "\\" + relative).c_str()), zOK);
  std::string real;
  ASSERT_EQ(zApi::PathInside(root, "new", real), zOK);
  const std::string realRoot = real.substr(0, real.size() - 3);

  std::string upper = relative; // as a user might type it; the file system keeps it as made
  for (char& c : upper) c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
  const struct {
    const char* name;
    std::string relative, real;
  } cases[] = {
      {"a deep folder", upper, realRoot + relative},
      {"new names below it", upper + "\\neu\\a.dll", realRoot + relative + "\\neu\\a.dll"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    real.clear();
    EXPECT_EQ(zApi::PathInside(root, c.relative, real), zOK);
    EXPECT_EQ(real, c.real);
  }
  EXPECT_EQ(zApi::PathInside(root, upper + "\\..\\x", real), zERROR_PARAMETER);
  EXPECT_TRUE(zApi::RemoveTree(root));
}

} // namespace

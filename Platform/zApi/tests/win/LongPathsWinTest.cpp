// Long paths on Windows: the system's calls take the "\\?\" form from 248 characters (CreateDirectoryW's
// limit), the programs show such a path as people write it.
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <zApi/zSystemPath.h>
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

} // namespace

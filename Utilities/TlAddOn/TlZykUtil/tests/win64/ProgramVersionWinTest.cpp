// The host program's version as Windows reads it (the version functions), on a program built with a
// known version resource (VersionedProgram.rc: file version 8.1.20.3, product version 9.9.9.9).
#include <HostVersion.h>
#include <ProgramImports.h>
#include <ProgramVersion.h>
#include <Tl/Exception.h>
#include <filesystem>
#include <algorithm>
#include <fstream>
#include <string>
#include <vector>
#include <gtest/gtest.h>
#include <zApiTest/TempDriveRoot.h>
#include <windows.h>

namespace {

namespace fs = std::filesystem;
using Version = std::array<uint16_t, 4>;

// The UTF-8 bytes go through std::u8string, so a non-ASCII name becomes the right wide path
// instead of being read in the active code page.
fs::path Path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

// A text of the version resource's first (US English, Unicode) string table; "" when there is none.
std::wstring VersionText(const fs::path& program, const wchar_t* name) {
  DWORD ignored = 0;
  // GetFileVersionInfoSizeW gives 0 when the file cannot be read or has no version resource, and
  // that case gives "".
  const DWORD size = GetFileVersionInfoSizeW(program.c_str(), &ignored);
  if (size == 0) return L"";
  std::vector<unsigned char> block(size);
  if (!GetFileVersionInfoW(program.c_str(), 0, size, block.data())) return L"";
  wchar_t* text = nullptr;
  UINT length = 0;
  // Only the string table under this one code is asked for; a resource whose strings sit under
  // another code reads as "".
  const std::wstring key = std::wstring(L"\\StringFileInfo\\040904b0\\") + name;
  if (!VerQueryValueW(block.data(), key.c_str(), reinterpret_cast<void**>(&text), &length) || !text) return L"";
  // The length VerQueryValueW reports may count the ending zero, which is dropped so that the text
  // compares equal to a plain literal such as L"tlpryx".
  return std::wstring(text, length > 0 && text[length - 1] == L'\0' ? length - 1 : length);
}

Version Parts(const std::string& dotted) {
  Version v{};
  size_t at = 0;
  for (uint16_t& part : v) {
    part = static_cast<uint16_t>(std::stoul(dotted.substr(at)));
    at = dotted.find('.', at);
    at = at == std::string::npos ? dotted.size() : at + 1;
  }
  return v;
}

// The programs users get say what they are, as the shell and installers read it.
TEST(TlZykUtil_ProgramVersion, TheProjectsProgramsCarryTheirVersions) {
  struct Case {
    fs::path program;
    Version version;
    std::wstring name;
  } cases[] = {{ZYK_TLPRYX, Version{8, 6, 12, 2}, L"tlpryx"},
               {ZYK_TLZYKUTIL, Parts(ZYK_PROJECT_VERSION), L"TlZykUtil"},
               {ZYK_TAR, Parts(ZYK_PROJECT_VERSION), L"tar"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program.string());
    // The version read from the program is compared as four numbers.
    EXPECT_EQ(TlZykUtil::ProgramFileVersion(c.program.string()), c.version);
    EXPECT_EQ(VersionText(c.program, L"InternalName"), c.name);
    EXPECT_EQ(VersionText(c.program, L"OriginalFilename"), c.name + L".exe");
    EXPECT_FALSE(VersionText(c.program, L"FileDescription").empty());
    EXPECT_FALSE(VersionText(c.program, L"ProductVersion").empty());
    // The application manifest: no elevation asked, long paths where the system allows them.
    HMODULE image = LoadLibraryExW(c.program.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(image, nullptr);
    // Resource type 24 is RT_MANIFEST, and id 1 is the manifest Windows applies when it starts a
    // program.
    HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
    ASSERT_NE(found, nullptr) << "no application manifest";
    // The pointer lives only while the image stays loaded, so the bytes are copied into `manifest`
    // before FreeLibrary.
    const char* bytes = static_cast<const char*>(LockResource(LoadResource(image, found)));
    const std::string manifest(bytes, SizeofResource(image, found));
    EXPECT_NE(manifest.find("level=\"asInvoker\""), std::string::npos) << manifest;
    EXPECT_NE(manifest.find(">true</longPathAware>"), std::string::npos) << manifest;
    FreeLibrary(image);
  }
}

// A host folder holding this project's own host program, as the installed folder does.
TEST(TlZykUtil_ProgramVersion, AHostFolderWithThisProjectsHostProgramIsRead) {
  zApiTest::TempDriveRoot root;
  const std::string folder = root.Root() + "/host";
  fs::create_directories(Path(folder + "/bin/win64"));
  fs::copy_file(ZYK_TLPRYX, Path(folder + "/bin/win64/TlPryx.exe"));
  // The version is read from the program under bin/win64 of the folder and given in dotted form.
  EXPECT_EQ(TlZykUtil::TlZykUtils_GetHostVersion(folder), "8.6.12.2");
}

TEST(TlZykUtil_ProgramVersion, FileVersionComesFromTheVersionResource) {
  zApiTest::TempDriveRoot root;
  const std::string unversioned = root.Root() + "/plain.exe";
  fs::copy_file(ZYK_PLAIN_PROGRAM, Path(unversioned));
  // The file begins with the two letters a program begins with but holds nothing else, so its
  // version reading has to fail.
  std::ofstream(Path(root.Root() + "/text.exe")) << "MZ but no program";
  struct Case {
    const char* name;
    std::string path;
    std::optional<Version> version;
  } cases[] = {
      {"versioned program", ZYK_VERSIONED_PROGRAM, Version{8, 1, 20, 3}},
      {"program without a version resource", unversioned, std::nullopt},
      {"not a program", root.Root() + "/text.exe", std::nullopt},
      {"missing file", root.Root() + "/missing.exe", std::nullopt},
      {"empty path", "", std::nullopt},
  };
  // std::nullopt is expected in each case where no version can be read, whether the file is a
  // program without the resource, text, missing, or named by an empty path.
  for (const Case& c : cases) EXPECT_EQ(TlZykUtil::ProgramFileVersion(c.path), c.version) << c.name;
}

TEST(TlZykUtil_ProgramVersion, HostFolderWithANonAsciiNameGivesItsProgramsVersion) {
  zApiTest::TempDriveRoot root;
  // The folder's name carries a non-ASCII character in UTF-8, so it exercises conversion of the
  // host folder path to the system's wide form.
  const std::string folder = root.Root() + "/Messung_\xC3\xBC";
  fs::create_directories(Path(folder + "/bin/win64"));
  fs::copy_file(ZYK_VERSIONED_PROGRAM, Path(folder + "/bin/win64/TlPryx.exe"));
  EXPECT_EQ(TlZykUtil::TlZykUtils_GetHostVersion(folder), "8.1.20.3");
  fs::remove(Path(folder + "/bin/win64/TlPryx.exe"));
  fs::copy_file(ZYK_PLAIN_PROGRAM, Path(folder + "/bin/win64/TlPryx.exe"));
  // With the resource gone, GetHostVersion throws a Tl::Exception instead of returning a string,
  // and the test fails if it returns at all.
  try {
    TlZykUtil::TlZykUtils_GetHostVersion(folder);
    ADD_FAILURE() << "a program without a version resource has no version";
  } catch (const Tl::Exception& e) {
    EXPECT_EQ(e.Status(), zERROR_NOT_FOUND);
  }
}

// The import tables that the linker wrote into this project's programs read as the libraries they load.
TEST(TlZykUtil_ProgramImports, TheProjectsProgramsNameTheLibrariesTheyLoad) {
  struct Case {
    const char* program;
    std::vector<std::string> loads;
  } cases[] = {
      {ZYK_TLZYKUTIL, {"KERNEL32.dll", "libstdc++-6.dll", "libzApi.dll"}},
      {ZYK_TLPRYX, {"KERNEL32.dll", "libstdc++-6.dll"}},
      {ZYK_PLAIN_PROGRAM, {"KERNEL32.dll"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    std::ifstream in(Path(c.program), std::ios::binary);
    ASSERT_TRUE(in);
    // The whole file is read into bytes, because ReadImportedNames works on the program's
    // contents, not its path.
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const std::vector<std::string> names = TlZykUtil::ReadImportedNames(bytes);
    // Each library that is expected must appear among the names; any others the linker added are
    // allowed.
    for (const std::string& library : c.loads)
      EXPECT_NE(std::find(names.begin(), names.end(), library), names.end()) << library;
  }
}

} // namespace

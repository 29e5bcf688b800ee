// The unpacking folder goes whatever it holds: names that Windows alters or reads as devices are made
// only through the literal form of a path ("\\?\C:\..."), yet a package unpacked elsewhere, or an
// unpacker of another make, may leave them. Their removal once went round for ever.
#include <gtest/gtest.h>
#include <windows.h>
#include <zApi/zSystemPath.h>

#include <ScratchFolder.h>

#include <filesystem>
#include <string>

namespace {

namespace fs = std::filesystem;

std::wstring Literal(const std::string& utf8) { return L"\\\\?\\" + zApi::SystemPath(utf8).make_preferred().wstring(); }

TEST(TlZykUtil_ScratchNames, TheUnpackingFolderGoesWhateverItHolds) {
  std::string folder;
  {
    TlZykUtil::ScratchFolder scratch;
    const std::string package = scratch.NewFolder("p");
    folder = scratch.Path();
    for (const char* name : {"zyk_manifest.xml.", "zyk_manifest.xml ", "lib. ", "CON", "nul.txt", "COM1"}) {
      SCOPED_TRACE(name);
      const HANDLE file = CreateFileW(Literal(package + "/" + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
      ASSERT_NE(file, INVALID_HANDLE_VALUE) << GetLastError();
      CloseHandle(file);
    }
    ASSERT_TRUE(CreateDirectoryW(Literal(package + "/lib.").c_str(), nullptr)) << GetLastError();
  }
  EXPECT_FALSE(fs::exists(zApi::SystemPath(folder)));
}

} // namespace

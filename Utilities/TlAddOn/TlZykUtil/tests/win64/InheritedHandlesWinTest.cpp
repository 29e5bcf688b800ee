// The unpacker inherits its own streams and nothing else: not the other inheritable handles the
// injector holds (a folder held open, a file).
#include <ZykFixtures.h>
#include <gtest/gtest.h>
#include <windows.h>
#include <zApi/zWholeFile.h>
#include <zApi/zWinText.h>

#include "ProcessRunner.h"

namespace {

TEST(TlZykUtil_Processes, AProgramStartedInheritsNoHandleButItsStreams) {
  const std::string root = ZykFixtures::MakeTempFolder("zykinherit");
  const std::string program = ZykFixtures::FakeProgram(root, "handles", "");
  const std::string folder = root + "/Held-Ordner", file = root + "/held-file.txt";
  ASSERT_TRUE(CreateDirectoryW(zApi::win::Wide(folder).c_str(), nullptr));
  // Both handles are opened with inheritance allowed, so only the runner's own choice of what the
  // child receives can keep them out of it.
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  constexpr DWORD share = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder and return a handle to it.
  const HANDLE held = CreateFileW(zApi::win::Wide(folder).c_str(), FILE_LIST_DIRECTORY, share, &inherit,
                                  OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  const HANDLE open = CreateFileW(zApi::win::Wide(file).c_str(), GENERIC_WRITE, share, &inherit, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  ASSERT_NE(open, INVALID_HANDLE_VALUE);
  // The handle values go to the probe program as decimal numbers; it casts each back and asks the
  // system which file that number names in its own process.
  const auto number = [](HANDLE handle) { return std::to_string(reinterpret_cast<uintptr_t>(handle)); };
  std::string failure;
  const int inherited =
      TlZykUtil::RunProcess(program, {"handles", number(held), "Held-Ordner", number(open), "held-file.txt"}, failure);
  // The probe exits with the count of numbers that name the matching file in it, so 0 means that
  // neither the folder nor the file reached it.
  EXPECT_EQ(inherited, 0) << failure;
  CloseHandle(held);
  CloseHandle(open);
  zApi::RemoveTree(root);
}

} // namespace

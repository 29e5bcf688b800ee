// Windows replaces no file that another program holds open without sharing its removal: the injector
// then says that another program holds the file, not that permission was denied.
#include <gmock/gmock.h>
#include <windows.h>
#include <zApi/zSystemPath.h>

#include "../InjectorFixture.h"

using namespace InjectorTests;
using ::testing::HasSubstr;
using ::testing::Not;

namespace {

using TlZykUtil_HeldFiles = TlZykUtil_Program;

TEST_F(TlZykUtil_HeldFiles, AnArchiveAnotherProgramHoldsIsNamedSo) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  ZykFixtures::WriteFile(root_ + "/libA.so", "A");
  // A reader that lets others read but neither write nor remove the file meanwhile.
  const HANDLE held = CreateFileW(zApi::SystemPath(fw).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto r = Inject({"--file", root_ + "/libA.so", "--archive", fw});
  CloseHandle(held);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_THAT(r.err, HasSubstr("another program holds the file"));
  EXPECT_THAT(r.err, Not(HasSubstr("Permission denied")));
  EXPECT_EQ(ZykFixtures::EntryData(ZykFixtures::ReadFirmware(fw), "data/12345-zykapplibA.so"), "<missing>");
  // Let go, the same run succeeds.
  const auto again = Inject({"--file", root_ + "/libA.so", "--archive", fw});
  EXPECT_EQ(again.exitCode, 0) << again.err;
}

// A library of a host folder that a running host program holds: the copy over it fails with the same
// reason, every path in the message with the system's separator.
TEST_F(TlZykUtil_HeldFiles, ALibraryAnotherProgramHoldsIsNamedSo) {
  const std::string host = HostFolder("host");
  std::filesystem::create_directories(zApi::SystemPath(host + "/bin/win64"));
  const std::string dll = host + "/bin/win64/ZykAppHeld.dll";
  const std::string pkg = Package(
      "held", Manifest("*", "Held", {{"win", {{"ZykApp", "ZykAppHeld.dll", "bin\\win64\\ZykAppHeld.dll", ""}}}}),
      {{"ZykAppHeld.dll", "new"}});
  ASSERT_EQ(RunConfig(Config("X", {host}, {pkg})).exitCode, 0); // installed by its package
  ZykFixtures::WriteFile(dll, "running");
  const HANDLE held = CreateFileW(zApi::SystemPath(dll).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const auto r = RunConfig(Config("X", {host}, {pkg}));
  CloseHandle(held);
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_THAT(r.err, HasSubstr(" to " + Shown(dll) + ": another program holds the file"));
  EXPECT_EQ(ZykFixtures::ReadFile(dll), "running");
}

} // namespace

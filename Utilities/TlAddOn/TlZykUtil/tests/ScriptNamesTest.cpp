// Names in any script: the injector, its configuration, the packages, the targets and the temporary
// folder in folders named in Latin, Greek and CJK letters at once. No ANSI code page of Windows holds
// all three, so a path that reaches the system as narrow text fails there.
#include <filesystem>
#include <zApi/zSystemPath.h>

#include "InjectorFixture.h"

namespace fs = std::filesystem;
using namespace InjectorTests;
using ZykFixtures::EntryData;
using ZykFixtures::ReadFirmware;

namespace {

const std::string kNames = "Prüfung données Δοκιμή 測定";

class TlZykUtil_ScriptNames : public TlZykUtil_Program {
protected:
  void SetUp() override {
    TlZykUtil_Program::SetUp();
    folder_ = root_ + "/" + kNames;
    // The injector installed there, and a user's temporary folder ("C:\Users\Jürgen\AppData\Local\Temp").
    app_ = folder_ + "/TlAddOn";
    tmp_ = root_ + "/Jürgen Γιώργος 太郎/Temp";
    work_ = folder_ + "/Arbeit έργο 作業";
    for (const std::string& dir : {app_, tmp_, work_}) fs::create_directories(zApi::SystemPath(dir));
    for (const std::string name : {"TlZykUtil", "tar"})
      fs::copy_file(zApi::SystemPath(BinDir() + "/" + ZykFixtures::ProgramName(name)),
                    zApi::SystemPath(app_ + "/" + ZykFixtures::ProgramName(name)));
  }

  std::string folder_;
};

TEST_F(TlZykUtil_ScriptNames, PackagesAreAddedFromAndToAnyFolder) {
  const std::string fw = folder_ + "/Firmware ü Δ 測.dat";
  ZykFixtures::WriteFirmware(fw, Script("14.2.3", "Vaskel"), {{"data/kernel", "kernel bytes"}});
  const std::string package = folder_ + "/Paket ü Πακέτο 包.tar";
  std::vector<ZykFixtures::TarMember> members{{"zyk_manifest.xml", kMeasureManifest}};
  members.insert(members.end(), kMeasureFiles.begin(), kMeasureFiles.end());
  ZykFixtures::WriteTar(package, members);

  struct Case {
    const char* name;
    std::string prefix;
    std::vector<std::string> config; // the arguments naming the configuration
  };
  const Case cases[] = {
      {"configuration beside the program", "Near", {}},
      {"configuration named by its full path", "Far", {"--config", app_ + "/update_config.xml"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZykFixtures::WriteFile(app_ + "/update_config.xml", Config(c.prefix, {fw}, {package}));
    std::vector<std::string> args = c.config;
    if (args.empty()) args = {"--config", "update_config.xml"};
    args.insert(args.end(), {"--platform", "all"});
    const auto r = Inject(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto out = ReadFirmware(folder_ + "/" + c.prefix + "-Firmware ü Δ 測.dat");
    EXPECT_EQ(EntryData(out, "data/12345-libA.so"), "ARM7 A bytes");
    EXPECT_EQ(EntryData(out, "data/12345-a.txt"), "resource");
    EXPECT_TRUE(TempLeftovers().empty()) << "the unpacked package is removed";
  }
}

TEST_F(TlZykUtil_ScriptNames, ManifestsAreReadFromAnyFolder) {
  const std::string fw = folder_ + "/Firmware ü Δ 測.dat";
  ZykFixtures::WriteFirmware(fw, Script("14.2.3", "Quennet"), {{"data/kernel", "kernel bytes"}});
  const std::string host = HostFolder(kNames + "/Host ü Δ 測");
  const std::string out = folder_ + "/Manifest ü Δ 測.xml";
  for (const std::string& target : {fw, host}) {
    SCOPED_TRACE(target);
    const auto r = Inject({"--manifest", out, "--archive", target});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, "Manifest saved at " + Shown(out) + "\n");
    EXPECT_NE(ZykFixtures::ReadFile(out).find("<BeVersion>"), std::string::npos);
  }
}

} // namespace

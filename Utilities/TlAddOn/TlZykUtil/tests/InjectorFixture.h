// An injector installed in a temporary folder, as users have it: the program in
// <root>/TlAddOn, default stock packages in <root>/pkg. Runs start in <root>/work with
// TMPDIR at <root>/tmp, so that the unpacking folders can be watched.
#pragma once
#include <ZykFixtures.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace InjectorTests {

struct PkgFile {
  std::string type;
  std::string source;
  std::string destination; // "<none>" writes no Destination element
  std::string extra;       // more attributes, e.g. version="1.0"
};
struct PkgPlatform {
  std::string name;
  std::vector<PkgFile> files;
};

// The folder of the built programs.
std::string BinDir();
// A path as the injector writes the folders it finds itself: with '/' on Windows too.
std::string Slashed(const std::string& path);

// A package manifest "zyk_manifest.xml".
std::string Manifest(const std::string& beVersion, const std::string& name, const std::vector<PkgPlatform>& platforms);
// A "script.xml" with a Version element (unless empty) and one firmware File entry for `model`.
std::string Script(const std::string& version, const std::string& model);
// An update configuration; empty lists write no list element.
std::string Config(const std::string& prefix, const std::vector<std::string>& stock,
                   const std::vector<std::string>& load, const std::vector<std::string>& remove = {});

// The package "Measure" (back-end 14.2.3): two "linux_arm7" files, the first without Destination,
// and one "linux_arm64" file; with the member files that go with it.
extern const std::string kMeasureManifest;
extern const std::vector<ZykFixtures::TarMember> kMeasureFiles;

class TlZykUtil_Program : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  ZykFixtures::RunResult Inject(const std::vector<std::string>& args);
  // Writes the configuration into the program's folder and runs it with "--platform all".
  ZykFixtures::RunResult RunConfig(const std::string& configXml, const std::string& platform = "all");
  // A ".tar" package under <root>/packages holding the manifest first, then the files.
  std::string Package(const std::string& name, const std::string& manifest,
                      const std::vector<ZykFixtures::TarMember>& files);
  // A firmware container under <root>/fw.
  std::string Firmware(const std::string& name, const std::string& script, const ZykFixtures::Entries& entries = {});
  // A host folder with a host program of version 1.2.3.4.
  std::string HostFolder(const std::string& name);
  // The output with the private unpacking folder's varying name replaced by "<scratch>".
  std::string Scrubbed(const std::string& text) const;
  // What the unpacking left in TMPDIR (nothing once a run ended).
  std::vector<std::string> TempLeftovers() const;

  std::string root_, app_, work_, tmp_;
};

// Whether `name` is the lock file a run leaves beside a target it edited (".<name>.lock"; it stays).
bool IsLockFile(const std::string& name);

// The lines of a text, without their line ends.
std::vector<std::string> Lines(const std::string& text);
// A path with the system's own separator, as the injector's progress lines show it.
std::string Shown(std::string path);

} // namespace InjectorTests

/*
 * Builds the world the injector tests run in. SetUp makes a temporary root holding the program
 * folder, the work, tmp, package and firmware folders, and copies the injector and its tar beside
 * each other. The helpers write manifests, scripts, configurations, tar packages, firmware and
 * host folders under that root as text the injector reads. Inject runs the copied program in the
 * work folder with every temporary-folder variable pointed at tmp_. Scrubbed, TempLeftovers and
 * Shown turn what a run printed or left into forms the tests compare, and TearDown removes the
 * whole root.
 */
#include "InjectorFixture.h"

#include <cstdlib>
#include <iostream>
#include <regex>
#include <sstream>
#include <unistd.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>

namespace fs = std::filesystem;

namespace InjectorTests {

// generic_u8string gives '/' separators on every system, and copying its UTF-8 code units into a
// std::string keeps letters outside ASCII byte for byte.
std::string Slashed(const std::string& path) {
  const std::u8string text = zApi::SystemPath(path).generic_u8string();
  return std::string(text.begin(), text.end());
}

// ZYK_BIN_DIR, when set, wins over the folder of the running test program.
std::string BinDir() {
  if (const char* dir = std::getenv("ZYK_BIN_DIR")) return dir;
  return ZykFixtures::ProgramFolder();
}

std::string Manifest(const std::string& beVersion, const std::string& name, const std::vector<PkgPlatform>& platforms) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZykAppPackage>\n  <BeVersion>" + beVersion +
                    "</BeVersion>\n  <ZykApp name=\"" + name + "\">\n";
  for (const PkgPlatform& p : platforms) {
    xml += "    <Platform name=\"" + p.name + "\">\n";
    for (const PkgFile& f : p.files) {
      xml += "      <File";
      if (!f.type.empty()) xml += " type=\"" + f.type + "\"";
      if (!f.extra.empty()) xml += " " + f.extra;
      xml += "><Source>" + f.source + "</Source>";
      if (f.destination != "<none>") xml += "<Destination>" + f.destination + "</Destination>";
      xml += "</File>\n";
    }
    xml += "    </Platform>\n";
  }
  return xml + "  </ZykApp>\n</ZykAppPackage>\n";
}

std::string Script(const std::string& version, const std::string& model) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Script>\n";
  if (!version.empty()) xml += "  <Version value=\"" + version + "\" />\n";
  xml += "  <File name=\"/boot/kernel\" source=\"data/kernel\">\n    <Or>\n      <Eq property=\"Controller\" value=\"" +
         model + "\" />\n    </Or>\n  </File>\n</Script>\n";
  return xml;
}

// The lists come out as removals, then loads, whatever order the arguments take.
std::string Config(const std::string& prefix, const std::vector<std::string>& stock,
                   const std::vector<std::string>& load, const std::vector<std::string>& remove) {
  auto list = [](const char* element, const char* item, const std::vector<std::string>& values) {
    // An empty list gives an empty string, so no empty StockPackages or ZykPkgsToRemove element
    // appears.
    if (values.empty()) return std::string();
    std::string xml = std::string("<") + element + ">";
    for (const std::string& v : values) xml += std::string("<") + item + ">" + v + "</" + item + ">";
    return xml + "</" + element + ">";
  };
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><UpdatePackageConfig><OutputPrefix>" + prefix + "</OutputPrefix>" +
         list("StockPackages", "StockPackage", stock) + list("ZykPkgsToRemove", "ZykPkg", remove) +
         list("ZykPkgsToLoad", "ZykPkg", load) + "</UpdatePackageConfig>";
}

// The arm7 library has no Destination text and carries an extra version attribute, so tests can
// see how each case is handled.
const std::string kMeasureManifest =
    Manifest("14.2.3", "Measure",
             {{"linux_arm7",
               {{"ZykApp", "lib/libA.so", "", "version=\"1.0\""}, {"Resource", "res/a.txt", "/user/res/a.txt", ""}}},
              {"linux_arm64", {{"ZykApp", "lib64/libA.so", "", ""}}}});
const std::vector<ZykFixtures::TarMember> kMeasureFiles{
    {"lib/libA.so", "ARM7 A bytes"}, {"res/a.txt", "resource"}, {"lib64/libA.so", "ARM64 A bytes"}};

// Each test gets its own root, so the paths printed and the leftovers seen belong to that test
// alone.
void TlZykUtil_Program::SetUp() {
  root_ = ZykFixtures::MakeTempFolder("zykinject");
  app_ = root_ + "/TlAddOn";
  work_ = root_ + "/work";
  tmp_ = root_ + "/tmp";
  for (const std::string& dir : {app_, work_, tmp_, root_ + "/pkg", root_ + "/packages", root_ + "/fw"})
    fs::create_directories(zApi::SystemPath(dir));
  // The injector and tar are copied side by side into app_, because the injector is run from
  // there.
  for (const std::string name : {"TlZykUtil", "tar"}) // its unpacker goes with it
    fs::copy_file(zApi::SystemPath(BinDir() + "/" + ZykFixtures::ProgramName(name)),
                  zApi::SystemPath(app_ + "/" + ZykFixtures::ProgramName(name)));
}

// The platform's removal takes links away without following them, which Windows's std::filesystem
// cannot tell apart.
void TlZykUtil_Program::TearDown() { zApi::RemoveTree(root_); }

namespace {

// Wine, under load, now and then refuses the first start of a program just copied with
// ERROR_INTERNAL_ERROR; Windows has no such refusal. The injector stops before it changes anything.
bool UnpackerStartRefusedByTheEmulator(const ZykFixtures::RunResult& r) {
  // Both texts must appear in a failed run; any other failure is returned to the test as it is.
  return r.exitCode != 0 && r.err.find("Cannot run the unpacker ") != std::string::npos &&
         r.err.find("(error 1359)") != std::string::npos;
}

} // namespace

// Runs at most twice: a second run happens only when the first was refused by Wine with error
// 1359.
ZykFixtures::RunResult TlZykUtil_Program::Inject(const std::vector<std::string>& args) {
  ZykFixtures::RunResult r;
  for (int attempt = 1; attempt <= 2; ++attempt) {
    // The temporary folder as each system names it (Windows: TMP, then TEMP).
    r = ZykFixtures::Run(app_ + "/" + ZykFixtures::ProgramName("TlZykUtil"), args, work_,
                         {{"TMPDIR", tmp_}, {"TMP", tmp_}, {"TEMP", tmp_}});
    r.out = ZykFixtures::ConsoleLines(std::move(r.out));
    r.err = ZykFixtures::ConsoleLines(std::move(r.err));
    // The second attempt is returned whatever it says, so a refusal that repeats still reaches the
    // test.
    if (attempt == 2 || !UnpackerStartRefusedByTheEmulator(r)) break;
    std::cout << "[ retried  ] the injector, once: the system refused to start its unpacker with error 1359 "
                 "(ERROR_INTERNAL_ERROR), which Wine gives under load; it said:\n"
              << r.err << std::flush;
  }
  return r;
}

ZykFixtures::RunResult TlZykUtil_Program::RunConfig(const std::string& configXml, const std::string& platform) {
  ZykFixtures::WriteFile(app_ + "/update_config.xml", configXml);
  return Inject({"--config", "update_config.xml", "--platform", platform});
}

// The manifest always comes first in the tar, and a second package of the same name gets the same
// path.
std::string TlZykUtil_Program::Package(const std::string& name, const std::string& manifest,
                                       const std::vector<ZykFixtures::TarMember>& files) {
  std::vector<ZykFixtures::TarMember> members{{"zyk_manifest.xml", manifest}};
  members.insert(members.end(), files.begin(), files.end());
  const std::string path = root_ + "/packages/" + name + ".tar";
  ZykFixtures::WriteTar(path, members);
  return path;
}

// The "data/kernel" entry always goes first, which matches the source that Script names for its
// one File entry.
std::string TlZykUtil_Program::Firmware(const std::string& name, const std::string& script,
                                        const ZykFixtures::Entries& entries) {
  const std::string path = root_ + "/fw/" + name;
  ZykFixtures::Entries all{{"data/kernel", "kernel bytes"}};
  all.insert(all.end(), entries.begin(), entries.end());
  ZykFixtures::WriteFirmware(path, script, all);
  return path;
}

// The host program is written at bin/win64/TlPryx.exe, which also makes those folders. Other
// folders, such as plugins, must be made by the test.
std::string TlZykUtil_Program::HostFolder(const std::string& name) {
  const std::string folder = root_ + "/" + name;
  ZykFixtures::WriteHostProgram(folder + "/bin/win64/TlPryx.exe");
  return folder;
}

// Regex metacharacters in the path are escaped first, including Windows backslashes, so that
// "tmp/TlZykUtil-unpacking-4242-AbC123" in the text becomes "<scratch>", while a name with a
// non-digit id is left alone.
std::string TlZykUtil_Program::Scrubbed(const std::string& text) const {
  // The folder's name taken literally, shown with the system's separator as the injector shows it.
  const std::string folder =
      std::regex_replace(Shown(tmp_ + "/TlZykUtil-unpacking-"), std::regex(R"([\\^$.|?*+()\[\]{}])"), R"(\$&)");
  return std::regex_replace(text, std::regex(folder + "[0-9]+-[A-Za-z0-9]{6}"), "<scratch>");
}

// Names come in directory order, unsorted, so tests compare them only for emptiness or after
// sorting.
std::vector<std::string> TlZykUtil_Program::TempLeftovers() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(zApi::SystemPath(tmp_)))
    names.push_back(zApi::PathText(entry.path().filename()));
  return names;
}

// getline drops each '\n', so "a\nb\n" gives two lines and "a\nb" also gives two; a '\r' before
// the '\n' stays in its line.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// More than 6 characters is required, so ".x.lock" is the shortest name that counts, while
// "..lock" and ".lock" are refused.
bool IsLockFile(const std::string& name) {
  return name.size() > 6 && name.front() == '.' && name.compare(name.size() - 5, 5, ".lock") == 0;
}

// make_preferred turns '/' into '\' on Windows and changes nothing on POSIX.
std::string Shown(std::string path) { return zApi::PathText(zApi::SystemPath(path).make_preferred()); }

} // namespace InjectorTests

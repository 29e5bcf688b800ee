// The command line: flags, mode choice, usage and exit codes.
#include <filesystem>
#include <zApi/zSystemPath.h>

#include "InjectorFixture.h"

using namespace InjectorTests;

namespace {

// This exact text must be on standard output for every case with usage set. Its platform list has
// no 'TlMax', which kPlatformError does list.
const std::string kUsage =
    "Usage: \n"
    "       TlZykUtil.exe --file <libFilePath> --archive <archiveFilePath>\n"
    "       TlZykUtil.exe --manifest <outManifestFileName> --archive <archiveFilePath>\n"
    "       TlZykUtil.exe --config <configFileName> [--platform <platform>]\n"
    "           <configFileName> - Should be in same directory as application i.e sample_config.xml\n"
    "           <platform> - Platform to build for. Options are ['linux_arm7', 'linux_arm64', 'win', 'all']. Default "
    "is 'all'.\n"
    "\n"
    "If archive and file are explicitly specified, archive will be overwritten\n";

// Printed to standard error when a --platform value is refused. The usage text follows it on
// standard output.
const std::string kPlatformError =
    "ERROR: Platform must be specified ['linux_arm7', 'linux_arm64', 'TlMax', 'win', 'all'].\n\n";

// exitCode is the expected exit status. When usage is set, standard output must equal kUsage;
// otherwise it must be empty.
struct CommandLineCase {
  const char* name;
  std::vector<std::string> args;
  int exitCode;
  bool usage;
  std::string err; // exact, or the start of the line when `errStart`
  bool errStart = false;
};

// Cases covered: -h or --help wins over flags already read and exits 0. A flag with no value, or
// followed by another flag, is reported by name. An unknown flag with a value is skipped.
// Configuration mode wins over --archive and --manifest, and --manifest wins over --file. A
// repeated flag keeps its later value. Platform names are matched case-sensitively in lower case.
// Values are limited to 511 characters for paths and 31 for the platform.
TEST_F(TlZykUtil_Program, CommandLineTable) {
  // a.xml does not exist, so every run that reaches configuration mode fails with this line.
  // Seeing it proves which mode was chosen.
  const std::string runA = "TlZykUtil: Failed updating upgrade packages using configuration file: a.xml Error: ";
  const std::string longPath(512, 'p');
  const CommandLineCase cases[] = {
      {"no argument", {}, 1, true, ""},
      {"help wins over flags read", {"--config", "a.xml", "-h"}, 0, true, ""},
      {"long help", {"--help"}, 0, true, ""},
      {"flag last",
       {"--config", "a.xml", "--platform"},
       1,
       true,
       "ERROR: No arguments specified with flag '--platform'\n"},
      {"flag before a flag",
       {"--config", "--platform", "win"},
       1,
       true,
       "ERROR: No arguments specified with flag '--config'\n"},
      {"unknown flag last", {"--archive", "b.dat", "-x"}, 1, true, "ERROR: No arguments specified with flag '-x'\n"},
      {"unknown flag with value skipped", {"--bogus", "value", "--config", "a.xml"}, 1, false, runA, true},
      {"configuration wins", {"--config", "a.xml", "--archive", "b.dat", "--manifest", "m.xml"}, 1, false, runA, true},
      {"later value kept", {"--config", "x.xml", "--config", "a.xml"}, 1, false, runA, true},
      {"tlmax accepted", {"--config", "a.xml", "--platform", "tlmax"}, 1, false, runA, true},
      {"win accepted", {"--config", "a.xml", "--platform", "win"}, 1, false, runA, true},
      {"TlMax refused", {"--config", "a.xml", "--platform", "TlMax"}, 1, true, kPlatformError},
      {"Win refused", {"--config", "a.xml", "--platform", "Win"}, 1, true, kPlatformError},
      {"manifest wins over file",
       {"--archive", "b.dat", "--manifest", "m.xml", "--file", "lib.so"},
       1,
       false,
       "TlZykUtil: Failed to extract manifest file. Error: ",
       true},
      {"library injection",
       {"--archive", "b.dat", "--file", "lib.so"},
       1,
       false,
       "TlZykUtil: Failed to inject library to archive. Error: ",
       true},
      {"platform alone", {"--platform", "win"}, 1, true, "ERROR: No flags specified.\n\n"},
      {"archive alone", {"--archive", "b.dat"}, 1, true, "ERROR: No flags specified.\n\n"},
      {"stray word", {"stray"}, 1, true, "ERROR: No flags specified.\n\n"},
      {"over-long archive path",
       {"--archive", longPath, "--file", "lib.so"},
       1,
       true,
       "ERROR: Value of flag '--archive' is longer than 511 characters.\n"},
      {"over-long platform",
       {"--config", "a.xml", "--platform", std::string(32, 'w')},
       1,
       true,
       "ERROR: Value of flag '--platform' is longer than 31 characters.\n"},
  };
  for (const CommandLineCase& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Inject(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode);
    EXPECT_EQ(r.out, c.usage ? kUsage : "");
    // In prefix mode the error output must start with err and be a single line, because the text
    // after the prefix varies.
    if (c.errStart) {
      EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
      EXPECT_EQ(Lines(r.err).size(), 1u) << r.err;
    } else {
      EXPECT_EQ(r.err, c.err);
    }
  }
}

TEST_F(TlZykUtil_Program, AnOverLongArchivePathIsNeverCutToAnotherArchive) {
  // Cut to 511 characters, this path would name the existing archive.
  const std::string dir = root_ + "/" + std::string(200, 'd') + "/" + std::string(200, 'e');
  // The target name is exactly 511 characters: dir.size() + 1 + (511 - dir.size() - 1). longer
  // appends ".dat", so its first 511 characters are the existing target's path.
  const std::string target = dir + "/" + std::string(511 - dir.size() - 1, 'a');
  const std::string longer = target + ".dat";
  std::filesystem::create_directories(zApi::SystemPath(dir));
  ZykFixtures::WriteFirmware(target, Script("14.2.3", "Vaskel"));
  const std::string before = ZykFixtures::ReadFile(target);
  ZykFixtures::WriteFile(root_ + "/lib.so", "L");
  const auto r = Inject({"--file", root_ + "/lib.so", "--archive", longer});
  EXPECT_EQ(r.exitCode, 1);
  // The refused path must not have led to writing over the target: its bytes stay as they were.
  EXPECT_EQ(ZykFixtures::ReadFile(target), before);
  // Removed one by one, deepest first: a removal of the whole tree gets lost in paths this long on
  // Windows.
  for (const std::string& path : {longer, target, dir, root_ + "/" + std::string(200, 'd')})
    std::filesystem::remove(zApi::SystemPath(path));
}

} // namespace

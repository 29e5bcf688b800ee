// Manifest extraction, single-library injection and what loading a target finds out.
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <zApi/zSystemPath.h>

#include "InjectorFixture.h"

namespace fs = std::filesystem;
using namespace InjectorTests;
using ZykFixtures::CountEntries;
using ZykFixtures::EntryData;
using ZykFixtures::ReadFirmware;

namespace {

// Builds the expected `<Or>` block of one `File` element, indented for its place in the script. An
// empty list gives the self-closing `<Or />`; for example {"Vaskel"} gives one `Eq` line with
// value "Vaskel" between the open and close tags.
std::string Conditions(const std::vector<std::string>& models) {
  if (models.empty()) return "    <Or />\n";
  std::string xml = "    <Or>\n";
  for (const std::string& m : models) xml += "      <Eq property=\"Controller\" value=\"" + m + "\" />\n";
  return xml + "    </Or>\n";
}

// The models expected in a library's conditions depend on its file name: the ".so" case lists six
// controllers, the ".kext" case three, and the ".bin" case none, which gives an empty `<Or />`.
TEST_F(TlZykUtil_Program, SingleLibraryInjectionByFileKind) {
  struct Case {
    const char* library;
    std::vector<std::string> models;
  } cases[] = {
      {"libFoo.so", {"Tessor", "Quennet", "Pavo T2", "Pavo NX", "Lumen NX", "Lumen AX"}},
      {"driver.kext", {"Vaskel", "Orimb", "Orimb-Lite"}},
      {"tool.bin", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.library);
    // The expected script below holds only the kernel `File` and this case's `File`, so each case
    // relies on this call giving a fresh container with the same name.
    const std::string fw = Firmware("14.2.3.dat", "<Script><Version value=\"14.2.3\"/><File name=\"/boot/kernel\" "
                                                  "source=\"data/kernel\"/></Script>");
    const std::string lib = root_ + "/" + c.library;
    ZykFixtures::WriteFile(lib, std::string("bytes of ") + c.library);
    const auto r = Inject({"--file", lib, "--archive", fw});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // A successful injection prints nothing at all, neither on stdout nor on stderr.
    EXPECT_EQ(r.out + r.err, "");
    const auto out = ReadFirmware(fw);
    // The data entry name is the fixed prefix "data/12345-zykapp" followed directly by the
    // library's file name, for example "data/12345-zykapplibFoo.so".
    EXPECT_EQ(EntryData(out, std::string("data/12345-zykapp") + c.library), std::string("bytes of ") + c.library);
    // The script is written back in a normalized form: two-space indent and a space before "/>".
    // The new `File` comes after the existing ones, and its name is "zykapp" plus the library
    // name, without the "data/12345-" part.
    EXPECT_EQ(EntryData(out, "script.xml"),
              "<Script>\n  <Version value=\"14.2.3\" />\n"
              "  <File name=\"/boot/kernel\" source=\"data/kernel\" />\n  <File name=\"zykapp" +
                  std::string(c.library) + "\" source=\"data/12345-zykapp" + c.library + "\">\n" +
                  Conditions(c.models) + "  </File>\n</Script>\n");
    // Single-library mode must not add a package list to the container.
    EXPECT_EQ(CountEntries(out, "zykPackages.xml"), 0u);
  }
}

// Names outside ASCII reach the files as given (Windows hands a program its arguments in the ANSI code
// page, which cannot name every file).
TEST_F(TlZykUtil_Program, PathsOutsideAsciiAreUsedAsGiven) {
  // Builds the path from the UTF-8 bytes as a `u8string`, so the file system receives the real
  // characters rather than a narrow code-page reading of them.
  const auto native = [](const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); };
  const std::string folder = root_ + "/Messung_\u00fc_\u03a9"; // the last one in no Western code page
  fs::create_directories(native(folder));
  const std::string fw = Firmware("14.2.3.dat", "<Script><Version value=\"14.2.3\"/><File name=\"/boot/kernel\" "
                                                "source=\"data/kernel\"/></Script>");
  ZykFixtures::WriteFile(root_ + "/libFoo.so", "L");
  // The fixture creates both files under ASCII paths, and they are moved into the non-ASCII folder
  // afterwards; only the program's own arguments carry the non-ASCII name.
  fs::rename(zApi::SystemPath(fw), native(folder + "/14.2.3.dat"));
  fs::rename(zApi::SystemPath(root_ + "/libFoo.so"), native(folder + "/libFoo.so"));
  const auto r = Inject({"--file", folder + "/libFoo.so", "--archive", folder + "/14.2.3.dat"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The container is moved back so that `ReadFirmware` can open it through the ASCII path.
  fs::rename(native(folder + "/14.2.3.dat"), zApi::SystemPath(fw));
  EXPECT_EQ(EntryData(ReadFirmware(fw), "data/12345-zykapplibFoo.so"), "L");
}

// A container whose script names an entry it lacks is refused, and nothing is saved over it.
TEST_F(TlZykUtil_Program, ContainerMissingAnEntryOfItsScriptIsRefused) {
  const std::string fw = root_ + "/fw/cut.dat";
  ZykFixtures::WriteFirmware(fw, Script("14.2.3", "Vaskel"));
  // These bytes are kept to prove that a refused run leaves the container exactly as it was.
  const std::string before = ZykFixtures::ReadFile(fw);
  ZykFixtures::WriteFile(root_ + "/libFoo.so", "lib");
  // Both modes, single-library injection and manifest extraction, must load the container first
  // and refuse it with the same message.
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--file", root_ + "/libFoo.so", "--archive", fw},
        std::vector<std::string>{"--archive", fw, "--manifest", root_ + "/uniMani.xml"}}) {
    const auto r = Inject(args);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_NE(r.err.find(Shown(fw) + ": container is truncated or damaged"), std::string::npos) << r.err;
  }
  EXPECT_EQ(ZykFixtures::ReadFile(fw), before);
  // Extraction stops before it writes anything, so no manifest file appears.
  EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/uniMani.xml")));
}

TEST_F(TlZykUtil_Program, SingleLibraryInjectionReplacesEarlierEntries) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  ZykFixtures::WriteFile(root_ + "/a/libFoo.so", "first");
  ZykFixtures::WriteFile(root_ + "/b/LIBFOO.so", "second");
  ASSERT_EQ(Inject({"--file", root_ + "/a/libFoo.so", "--archive", fw}).exitCode, 0);
  ASSERT_EQ(Inject({"--file", root_ + "/a/libFoo.so", "--archive", fw}).exitCode, 0);
  auto out = ReadFirmware(fw);
  // The second identical injection adds no entry, so the count stays at three.
  EXPECT_EQ(out.size(), 3u);
  std::string script = EntryData(out, "script.xml");
  // `find` equals `rfind` only when the name occurs at most once; the next check requires that it
  // occurs at least once.
  EXPECT_EQ(script.find("name=\"zykapplibFoo.so\""), script.rfind("name=\"zykapplibFoo.so\""));
  EXPECT_NE(script.find("name=\"zykapplibFoo.so\""), std::string::npos);

  // "LIBFOO.so" differs from "libFoo.so" only in letter case, and it must replace the earlier
  // library in both the script and the data entries.
  ASSERT_EQ(Inject({"--file", root_ + "/b/LIBFOO.so", "--archive", fw}).exitCode, 0);
  out = ReadFirmware(fw);
  script = EntryData(out, "script.xml");
  EXPECT_EQ(script.find("libFoo"), std::string::npos) << "replaced ignoring case:\n" << script;
  // `EntryData` gives "<missing>" for an entry the container does not hold.
  EXPECT_EQ(EntryData(out, "data/12345-zykapplibFoo.so"), "<missing>");
  EXPECT_EQ(EntryData(out, "data/12345-zykappLIBFOO.so"), "second");
}

#ifndef _WIN32 // modes and owners are POSIX's
// An in-place save through a link writes the container the link leads to and keeps the link; the
// saved container keeps the mode (and, where this process may set it, the owner) of the one it replaces.
TEST_F(TlZykUtil_Program, SingleLibraryInjectionWritesThroughLinksAndKeepsModeAndOwner) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  // An unusual mode such as 0600 cannot match a freshly created file's default mode by chance, so
  // keeping it shows that the mode was copied.
  ASSERT_EQ(::chmod(fw.c_str(), 0600), 0);
  // Only root may give a file arbitrary owner ids, so the owner checks run only then.
  const bool privileged = ::geteuid() == 0;
  if (privileged) {
    ASSERT_EQ(::chown(fw.c_str(), 4321, 4322), 0);
  }
  // The relative target resolves from the link's own folder, `root_`, so this relies on `Firmware`
  // placing the container at `root_/fw/14.2.3.dat`.
  fs::create_symlink("fw/14.2.3.dat", zApi::SystemPath(root_ + "/link.dat"));
  ZykFixtures::WriteFile(root_ + "/libFoo.so", "foo");
  ZykFixtures::WriteFile(root_ + "/libBar.so", "bar");
  auto r = Inject({"--file", root_ + "/libFoo.so", "--archive", fw});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Saving through the link must read and write the container the link leads to; if the link were
  // replaced by a plain file, the check below would fail and "libFoo.so" would be missing from the
  // container.
  r = Inject({"--file", root_ + "/libBar.so", "--archive", root_ + "/link.dat"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_TRUE(fs::is_symlink(zApi::SystemPath(root_ + "/link.dat")));
  EXPECT_EQ(EntryData(ReadFirmware(fw), "data/12345-zykapplibFoo.so"), "foo");
  EXPECT_EQ(EntryData(ReadFirmware(fw), "data/12345-zykapplibBar.so"), "bar");
  struct stat st {};
  ASSERT_EQ(::stat(fw.c_str(), &st), 0);
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the
  // file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  if (privileged) {
    EXPECT_EQ(st.st_uid, 4321u);
    EXPECT_EQ(st.st_gid, 4322u);
  }
}
#endif

// Each failure must exit with 1, end stderr with the fixed prefix, name the step that failed, and
// leave the container's bytes unchanged.
TEST_F(TlZykUtil_Program, SingleLibraryInjectionFailuresWriteNothing) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Vaskel"));
  // The script has a `Version` but no `File` element.
  const std::string noFile = Firmware("nofile.dat", "<Script><Version value=\"1\"/></Script>");
  const std::string package = root_ + "/package.tar";
  // A tar holding only a package manifest is not a container, so it drives the "no container"
  // case.
  ZykFixtures::WriteTar(package, {{"zyk_manifest.xml", "<ZykAppPackage/>"}});
  ZykFixtures::WriteFile(root_ + "/lib.so", "L");
  struct Case {
    const char* name;
    std::string library, archive, text;
  } cases[] = {
      {"no container", root_ + "/lib.so", package, "injectLibToArchiveFile"},
      {"no library", root_ + "/missing.so", fw, "TlZykUtil_InjectFile"},
      {"script without File", root_ + "/lib.so", noFile, "TlZykUtil_DeletePreviousFiles"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string before = ZykFixtures::ReadFile(c.archive);
    const auto r = Inject({"--file", c.library, "--archive", c.archive});
    EXPECT_EQ(r.exitCode, 1);
    // `rfind(prefix, 0) == 0` checks that the last stderr line starts with the prefix.
    EXPECT_EQ(Lines(r.err).back().rfind("TlZykUtil: Failed to inject library to archive. Error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_EQ(ZykFixtures::ReadFile(c.archive), before);
  }
}

TEST_F(TlZykUtil_Program, ManifestExtraction) {
  const std::string fw = Firmware("14.2.3.dat", Script("14.2.3", "Quennet"));
  const std::string before = ZykFixtures::ReadFile(fw);
  const std::string out = root_ + "/uniMani.xml";
  auto r = Inject({"--manifest", out, "--archive", fw});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Manifest saved at " + Shown(out) + "\n");
  // For a "Quennet" script the platform is "linux_arm64", and the version is taken from the
  // script's `Version`.
  EXPECT_EQ(ZykFixtures::ReadFile(out), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZykAppPackage>\n"
                                        "  <BeVersion>14.2.3</BeVersion>\n  <Platform>linux_arm64</Platform>\n"
                                        "</ZykAppPackage>\n");
  EXPECT_EQ(ZykFixtures::ReadFile(fw), before);

  const std::string listed = "<ZykAppPackage><BeVersion>9</BeVersion><Platform>tlmax</Platform>"
                             "<ZykApp name=\"A\"><!-- kept --></ZykApp></ZykAppPackage>";
  // The script has no version, so the package list supplies the output. The comment inside
  // `ZykApp` must survive, re-indented to four spaces.
  const std::string withList = Firmware("withlist.dat", Script("", "Pavo NX"), {{"zykPackages.xml", listed}});
  ASSERT_EQ(Inject({"--manifest", out, "--archive", withList}).exitCode, 0);
  EXPECT_NE(ZykFixtures::ReadFile(out).find("<ZykApp name=\"A\">\n    <!-- kept -->"), std::string::npos)
      << ZykFixtures::ReadFile(out);

  const std::string host = HostFolder("host");
  ASSERT_EQ(Inject({"--manifest", out, "--archive", host}).exitCode, 0);
  EXPECT_EQ(ZykFixtures::ReadFile(out), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<ZykAppPackage>\n"
                                        "  <BeVersion>1.2.3.4</BeVersion>\n  <Platform>win</Platform>\n"
                                        "</ZykAppPackage>\n");
  // Reading a host folder as a target must not create a package list in it.
  EXPECT_FALSE(fs::exists(zApi::SystemPath(host + "/zykPackages.xml"))) << "the target is only read";
  // Named with a trailing separator, as a shell completes folder names; '\\' is one on Windows only.
  std::vector<std::string> trailing{host + "/", host + "//"};
  // A backslash is tested only where it is the system's preferred separator.
  if (fs::path::preferred_separator == '\\') trailing.insert(trailing.end(), {host + "\\", host + "/\\"});
  for (const std::string& named : trailing) {
    // The output is removed before each run so that a file left by the previous run cannot satisfy
    // the check.
    fs::remove(zApi::SystemPath(out));
    r = Inject({"--manifest", out, "--archive", named});
    EXPECT_EQ(r.exitCode, 0) << named << ": " << r.err;
    EXPECT_NE(ZykFixtures::ReadFile(out).find("<BeVersion>1.2.3.4</BeVersion>"), std::string::npos) << named;
  }

  fs::create_directories(zApi::SystemPath(root_ + "/plain"));
  struct Case {
    std::string path, text;
  } failures[] = {{root_ + "/nothing", "Path not found: " + Shown(root_ + "/nothing")},
                  {root_ + "/plain", "Invalid Archive Path: " + Shown(root_ + "/plain")}};
  for (const Case& c : failures) {
    fs::remove(zApi::SystemPath(out));
    r = Inject({"--manifest", out, "--archive", c.path});
    EXPECT_EQ(r.exitCode, 1);
    // Unlike injection failures, where only the last line is checked, the whole of stderr must
    // start with this prefix.
    EXPECT_EQ(r.err.rfind("TlZykUtil: Failed to extract manifest file. Error: ", 0), 0u) << r.err;
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(zApi::SystemPath(out)));
  }
}

// The platform follows from the controller models the script text names, including text in a
// comment. When two kinds are named, the cases expect "linux_arm7" over ARM64 and "tlmax" over
// ARM64. A failure is expected when no known model is named, or when there is no version and no
// package list.
TEST_F(TlZykUtil_Program, PlatformAndVersionOfAnArchive) {
  const std::string list = "<ZykAppPackage><BeVersion>7</BeVersion></ZykAppPackage>";
  struct Case {
    const char* name;
    std::string script;
    ZykFixtures::Entries entries;
    std::string platform; // "" when loading fails
    std::string text;     // the failure's text
  } cases[] = {
      {"ARM7 and ARM64 models", Script("1", "Tessor") + "<!-- Vaskel -->", {}, "linux_arm7", ""},
      {"only Orimb-Lite", Script("1", "Orimb-Lite"), {}, "linux_arm7", ""},
      {"accelerator", Script("1", "Pavo NX"), {}, "tlmax", ""},
      {"accelerator before ARM64", Script("1", "Quennet") + "<!-- Lumen AX -->", {}, "tlmax", ""},
      {"ARM64", Script("1", "Quennet"), {}, "linux_arm64", ""},
      {"model after a zero byte",
       std::string("<Script>\0", 9) + "Tessor</Script>",
       {{"zykPackages.xml", list}},
       "ignored",
       ""},
      {"no model", Script("1", "Other"), {}, "", "Could not determine platform"},
      {"no Version", Script("", "Vaskel"), {}, "", "Could not retrieve Pryx BE version"},
      {"no Version but a package list", Script("", "Vaskel"), {{"zykPackages.xml", list}}, "ignored", ""},
  };
  const std::string out = root_ + "/uniMani.xml";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(zApi::SystemPath(out));
    const auto r = Inject({"--manifest", out, "--archive", Firmware("t.dat", c.script, c.entries)});
    // An empty platform marks a case that must fail.
    if (c.platform.empty()) {
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string written = ZykFixtures::ReadFile(out);
    // Without a package list, both the platform and the script's version "1" are checked; with
    // one, only the list's version "7" is checked.
    if (c.entries.empty()) {
      EXPECT_NE(written.find("<Platform>" + c.platform + "</Platform>"), std::string::npos) << written;
      EXPECT_NE(written.find("<BeVersion>1</BeVersion>"), std::string::npos) << written;
    } else {
      EXPECT_NE(written.find("<BeVersion>7</BeVersion>"), std::string::npos) << written;
    }
  }
}

} // namespace

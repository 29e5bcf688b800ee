// The injector's own "tar": plain tar files of files and folders only, within a size limit.
#include <PlainTar.h>
#include <algorithm>
#include <filesystem>
#include <zApi/zSystemPath.h>

#include "InjectorFixture.h"

namespace fs = std::filesystem;
using ZykFixtures::TarMember;

namespace {

class TlZykUtil_PlainTar : public ::testing::Test {
protected:
  void SetUp() override { root_ = ZykFixtures::MakeTempFolder("plaintar"); }
  void TearDown() override { fs::remove_all(zApi::SystemPath(root_)); }

  // Unpacks `members` (as a file "p.tar") into a fresh folder "out" with the injector's arguments.
  ZykFixtures::RunResult Unpack(const std::vector<TarMember>& members, bool gzip = false,
                                const std::map<std::string, std::string>& environment = {}) {
    fs::remove_all(zApi::SystemPath(out()));
    fs::create_directories(zApi::SystemPath(out()));
    ZykFixtures::WriteTar(root_ + "/p.tar", members, gzip);
    return ZykFixtures::Run(InjectorTests::BinDir() + "/" + ZykFixtures::ProgramName("tar"), {"--force-local", "-C", out(), "-xvf", "p.tar"}, root_,
                            environment);
  }
  std::string out() const { return root_ + "/out"; }
  std::vector<std::string> Unpacked() const {
    std::vector<std::string> names;
    for (const auto& e : fs::recursive_directory_iterator(zApi::SystemPath(out()))) {
      const std::u8string name = fs::relative(e.path(), zApi::SystemPath(out())).generic_u8string();
      names.emplace_back(name.begin(), name.end());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string root_;
};

TEST_F(TlZykUtil_PlainTar, UnpacksFilesAndFoldersAndListsThem) {
  const auto r = Unpack({{"zyk_manifest.xml", "<m/>"},
                         {"./lib/", "", TarMember::Directory},
                         {"lib//libA.so", std::string(100000, 'A')},
                         {"res/a.txt", "resource"},
                         {"empty", ""},
                         {"lib/libMessung_\u00fc.so", "\u00fc"}});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "zyk_manifest.xml\nlib\nlib/libA.so\nres/a.txt\nempty\nlib/libMessung_\u00fc.so\n");
  EXPECT_EQ(Unpacked(), (std::vector<std::string>{"empty", "lib", "lib/libA.so", "lib/libMessung_\u00fc.so", "res",
                                                  "res/a.txt", "zyk_manifest.xml"}));
  EXPECT_EQ(ZykFixtures::ReadFile(out() + "/lib/libA.so"), std::string(100000, 'A'));
  EXPECT_EQ(ZykFixtures::ReadFile(out() + "/res/a.txt"), "resource");
}

TEST_F(TlZykUtil_PlainTar, RefusesWhatIsNoPlainFileOrFolder) {
  fs::create_directories(zApi::SystemPath(root_ + "/elsewhere"));
  struct Case {
    const char* name;
    std::vector<TarMember> members;
    std::string text;
  } cases[] = {
      {"symbolic link", {{"a", "x"}, {"link", root_ + "/elsewhere", TarMember::Symlink}}, "link: a symbolic link"},
      {"hard link", {{"a", "x"}, {"b", "a", TarMember::Hardlink}}, "b: hard link"},
      // On Windows the target had no narrow name: the link passed as a file, and libarchive made it.
      {"hard link, Greek", {{"\u0394", "x"}, {"b", "\u0394", TarMember::Hardlink}}, "b: hard link"},
      {"FIFO", {{"a", "x"}, {"pipe", "", TarMember::Fifo}}, "pipe: a FIFO"},
      {"device", {{"a", "x"}, {"null", "", TarMember::CharDevice}}, "null: a character device"},
      {"absolute name", {{"a", "x"}, {"/zyk-absolute/evil", "evil"}}, "/zyk-absolute/evil: absolute name"},
      {"leading ..", {{"a", "x"}, {"../evil", "evil"}}, "../evil: absolute name or \"..\""},
      {"inner ..", {{"a", "x"}, {"lib/../../evil", "evil"}}, "\"..\" step refused"},
      {"drive", {{"a", "x"}, {"C:/evil", "evil"}}, "C:/evil: absolute name"},
      {"leading \\", {{"a", "x"}, {"\\evil", "evil"}}, "evil: absolute name"}, // libarchive on Windows reads a backslash as '/'
      {"\\ and ..", {{"a", "x"}, {"lib\\..\\..\\evil", "evil"}}, "\"..\" step refused"},
      {"one name twice", {{"zyk_manifest.xml", "first"}, {"a", "x"}, {"./zyk_manifest.xml", "last"}},
       "./zyk_manifest.xml: the archive holds this name twice"},
      {"a folder twice", {{"d", "", TarMember::Directory}, {"d/", "", TarMember::Directory}}, "holds this name twice"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto r = Unpack(c.members);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
    EXPECT_TRUE(fs::is_empty(zApi::SystemPath(root_ + "/elsewhere")));
    EXPECT_FALSE(fs::exists(zApi::SystemPath(root_ + "/evil")));
  }
}

// Names that Windows cannot hold as plain files: a device (writing "CON" wrote to the console, and
// the run never ended), a name the system shortens to another, a data stream of another file. Refused
// on every system before anything is written.
TEST_F(TlZykUtil_PlainTar, RefusesNamesWindowsCannotHold) {
  struct Case {
    const char* member;
    const char* text;
  } cases[] = {
      {"lib/CON", "a device name"},
      {"lib/NUL", "a device name"},
      {"lib/COM1", "a device name"},
      {"lib/aux.txt", "a device name"},
      {"zyk_manifest.xml.", "a name ending in a dot or a space"},
      {"zyk_manifest.xml ", "a name ending in a dot or a space"},
      {"lib. /a.so", "a name ending in a dot or a space"},
      {"lib/libok2.so:zykevil", "a ':' in a name"},
      {"zyk_manifest.xml::$DATA", "a ':' in a name"},
      {"lib/a?.so", "a character Windows forbids"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.member);
    const auto r = Unpack({{c.member, "evil"}, {"zyk_manifest.xml", "<m/>"}});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(std::string(c.member) + ": " + c.text), std::string::npos) << r.err;
    EXPECT_TRUE(Unpacked().empty());
  }
}

// Names that differ only in letter case are one file on Windows, which keeps the second's bytes, and
// two files elsewhere: refused on every system, naming both spellings.
TEST_F(TlZykUtil_PlainTar, RefusesNamesThatDifferOnlyInLetterCase) {
  struct Case {
    std::vector<TarMember> members;
    std::string text;
  } cases[] = {
      {{{"lib/zyk.dll", "first"}, {"lib/ZYK.DLL", "second"}}, "lib/ZYK.DLL: the archive holds this name twice, also as lib/zyk.dll"},
      {{{"lib/x", "first"}, {"LIB/x", "second"}}, "LIB/x: the archive holds this name twice, also as lib"},
      {{{"lib/a", "a"}, {"Lib/b", "b"}}, "Lib/b: the archive holds this name twice, also as lib"},
      {{{"lib", "", TarMember::Directory}, {"LIB", "file"}}, "LIB: the archive holds this name twice, also as lib"},
      {{{"Pr\u00fcfung.so", "first"}, {"PR\u00dcFUNG.so", "second"}}, "also as Pr\u00fcfung.so"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.members.back().name);
    const auto r = Unpack(c.members);
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find(c.text), std::string::npos) << r.err;
  }
  // The same spelling of a folder, and names that differ in more than letter case, are unpacked.
  const auto r = Unpack({{"lib", "", TarMember::Directory}, {"lib/a", "a"}, {"lib/b", "b"}, {"lib.so", "c"}, {"libs/a", "d"}});
  EXPECT_EQ(r.exitCode, 0) << r.err;
}

// Member names in any script are written as they stand, on Windows as elsewhere: read through the ANSI
// code page there, "σx.dll" became "sx.dll" and Greek and CJK names '?'s, refused as forbidden
// characters.
TEST_F(TlZykUtil_PlainTar, NamesInEveryScriptAreWrittenAsTheyStand) {
  const char* names[] = {
      "lib/\u0394\u03bf\u03ba\u03b9\u03bc\u03ae.dll",                         // Δοκιμή
      "lib/\u041f\u0440\u043e\u0432\u0435\u0440\u043a\u0430.dll",             // Проверка
      "lib/\u6e2c\u5b9a.dll",                                                 // 測定
      "lib/\uce21\uc815.dll",                                                 // 측정
      "lib/\u03c3x.dll",                                                      // σx: "sx.dll" in the Western code page
      "lib/caf\u00e9.dll",                                                    // in the Western code page
      "lib/x\u0323\u0301.dll",                                               // combining marks, no letter of their own
      "lib/\u05de\u05d3\u05d9\u05d3\u05d4 \u0642\u064a\u0627\u0633.dll",      // Hebrew and Arabic
      "lib/\U0001F600\U00010428.dll",                                         // past the 16-bit units
      "\u0394\u03bf\u03ba\u03b9\u03bc\u03ae/\u6e2c\u5b9a/zyk.dll",            // folders so named
  };
  for (const std::string name : names) {
    SCOPED_TRACE(name);
    const auto r = Unpack({{name, "bytes of " + name}});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, name + "\n");
    const std::vector<std::string> unpacked = Unpacked();
    ASSERT_FALSE(unpacked.empty());
    EXPECT_EQ(unpacked.back(), name);
    EXPECT_EQ(unpacked.size(), static_cast<size_t>(std::count(name.begin(), name.end(), '/') + 1));
    EXPECT_EQ(ZykFixtures::ReadFile(out() + "/" + name), "bytes of " + name);
  }
}

// Twins by letter case as Windows' file systems fold names, one UTF-16 unit for another where the two
// are each other's case: the same verdict on every system. Pairs Windows keeps apart are unpacked as
// two files; before, names were folded by the C library's upper case or changed by the code page.
TEST_F(TlZykUtil_PlainTar, CaseTwinsAreJudgedAsWindowsFoldsNames) {
  struct Case {
    const char* a;
    const char* b;
    bool twins;
  } cases[] = {
      {"lib/zyk.dll", "lib/ZYK.DLL", true},
      {"lib/\u03c3x.dll", "lib/\u03a3x.dll", true},  // σ, Σ
      {"lib/\u03c2x.dll", "lib/\u03a3x.dll", false}, // ς, Σ
      {"lib/\u0131x.dll", "lib/Ix.dll", false},      // ı, I
      {"lib/\u212ax.dll", "lib/kx.dll", false},      // the Kelvin sign, k
      {"lib/\u017fx.dll", "lib/sx.dll", false},      // ſ, s
      {"lib/\u01c6x.dll", "lib/\u01c4x.dll", true},  // ǆ, Ǆ
      {"lib/\u01c5x.dll", "lib/\u01c4x.dll", false}, // ǅ, Ǆ
      {"lib/\u01c5x.dll", "lib/\u01c6x.dll", false}, // ǅ, ǆ
      {"lib/\u00dfx.dll", "lib/\u1e9ex.dll", false}, // ß, ẞ
      {"\u0394\u03bf\u03ba\u03b9\u03bc\u03ae/a.dll", "\u0394\u039f\u039a\u0399\u039c\u0389/b.dll", true}, // Δοκιμή, ΔΟΚΙΜΉ
      {"lib/\u0442\u0435\u0441\u0442.dll", "lib/\u0422\u0415\u0421\u0422.dll", true},                  // тест, ТЕСТ
  };
  for (const Case& c : cases) {
    const std::string a = c.a, b = c.b;
    SCOPED_TRACE(a + " / " + b);
    const auto r = Unpack({{a, "first"}, {b, "second"}});
    if (c.twins) {
      EXPECT_EQ(r.exitCode, 2);
      // The first spelling met: the folder's where the folders differ.
      const std::string folderA = a.substr(0, a.find('/'));
      const std::string other = folderA != b.substr(0, b.find('/')) ? folderA : a;
      EXPECT_NE(r.err.find(b + ": the archive holds this name twice, also as " + other), std::string::npos) << r.err;
      continue;
    }
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(ZykFixtures::ReadFile(out() + "/" + a), "first");
    EXPECT_EQ(ZykFixtures::ReadFile(out() + "/" + b), "second");
  }
}

// An archive and a folder named outside ASCII, as given on the command line (Windows hands a program
// its arguments in the ANSI code page, which cannot name every file).
TEST_F(TlZykUtil_PlainTar, NamesOutsideAsciiAreUsedAsGiven) {
  const auto native = [](const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); };
  const std::string name = "Messung_\u00fc_\u03a9"; // the last one in no Western code page
  ZykFixtures::WriteTar(root_ + "/p.tar", {{"a.txt", "A"}});
  fs::rename(zApi::SystemPath(root_ + "/p.tar"), native(root_ + "/" + name + ".tar"));
  fs::create_directories(native(root_ + "/" + name));
  const auto r = ZykFixtures::Run(InjectorTests::BinDir() + "/" + ZykFixtures::ProgramName("tar"),
                                  {"--force-local", "-C", name, "-xvf", name + ".tar"}, root_);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "a.txt\n");
  EXPECT_TRUE(fs::is_regular_file(native(root_ + "/" + name + "/a.txt")));
}

// A gzip stream named ".tar" once filled gigabytes from a small package.
TEST_F(TlZykUtil_PlainTar, RefusesACompressedStream) {
  const auto r = Unpack({{"zyk_manifest.xml", std::string(1 << 20, '\0')}}, true);
  EXPECT_EQ(r.exitCode, 2);
  EXPECT_NE(r.err.find("p.tar: not a plain tar file"), std::string::npos) << r.err;
  EXPECT_TRUE(Unpacked().empty());
}

TEST_F(TlZykUtil_PlainTar, StopsAtTheSizeLimit) {
  const std::vector<TarMember> members{{"a", std::string(600, 'a')}, {"b", std::string(400, 'b')}, {"c", "c"}};
  struct Case {
    const char* limit;
    int exitCode;
    std::vector<std::string> unpacked;
  } cases[] = {
      {"1001", 0, {"a", "b", "c"}}, // exactly the total
      {"1000", 2, {"a", "b"}},      // the member that would pass the limit is not begun
      {"599", 2, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.limit);
    const auto r = Unpack(members, false, {{PlainTar::kMaxBytesVariable, c.limit}});
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_EQ(Unpacked(), c.unpacked);
    if (c.exitCode) {
      EXPECT_NE(r.err.find("exceeds the size limit of " + std::string(c.limit)), std::string::npos) << r.err;
    }
  }
  for (const char* bad : {"", "12k", "-1", "99999999999999999999999"}) {
    SCOPED_TRACE(bad);
    const auto r = Unpack(members, false, {{PlainTar::kMaxBytesVariable, bad}});
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_NE(r.err.find("is not a byte count"), std::string::npos) << r.err;
    EXPECT_TRUE(Unpacked().empty());
  }
  EXPECT_EQ(PlainTar::MaxBytes(nullptr), PlainTar::kDefaultMaxBytes);
}

TEST_F(TlZykUtil_PlainTar, ArgumentsBeyondExtractionAreRefused) {
  struct Case {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--force-local", "-C", "out", "-xvf", "p.tar"}, ""},
      {{"-x", "-f", "p.tar", "--directory=out"}, ""},
      {{"-cvf", "p.tar", "x"}, "unknown option -c"},
      {{"-tf", "p.tar"}, "unknown option -t"},
      {{"-xv"}, "no archive given"},
      {{"-f", "p.tar"}, "only extraction"},
      {{"-xvf"}, "needs a value"},
      {{"-xf", "p.tar", "member"}, "unexpected argument member"},
      {{"-xzf", "p.tar"}, "unknown option -z"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const std::string error = PlainTar::ParseArguments(c.args).error;
    if (c.error.empty()) EXPECT_EQ(error, "");
    else EXPECT_NE(error.find(c.error), std::string::npos) << error;
  }
  const auto parsed = PlainTar::ParseArguments(cases[0].args).options;
  EXPECT_EQ(parsed.archive, "p.tar");
  EXPECT_EQ(parsed.directory, "out");
  EXPECT_TRUE(parsed.list);
}

} // namespace

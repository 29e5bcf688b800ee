// The package reader on hand-built header blocks, and on a package written by GNU tar.
#include <ZykFixtures.h>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <gtest/gtest.h>
#include <zApi/zSystemPath.h>
#include <sstream>

#include "ManagerFakes.h"
#include "TarReader.h"

namespace {

namespace fs = std::filesystem;
using TlAddOn::TarEntry;
using TlAddOn::TarHeader;
using TlAddOn::TarReader;
using Block = std::array<uint8_t, 512>;

// How Header fills the checksum field: the sum tar writers use with bytes taken as signed, the sum
// with bytes taken as unsigned, a stored zero, or the correct signed sum plus one.
enum class Sum { Signed, Unsigned, Zero, Wrong };

// Copies text.size() bytes with no terminating NUL, so embedded NULs in a magic string are copied
// as well. Bytes that are never written stay zero, because every Block starts value-initialised.
void Put(Block& b, size_t at, const std::string& text) { std::memcpy(b.data() + at, text.data(), text.size()); }

// A header block: octal fields as tar writers put them, magic given as its eight bytes.
Block Header(const std::string& name, int64_t size, char typeflag = '0', std::string magic = std::string("ustar\0" "00", 8),
             Sum sum = Sum::Signed) {
  // Only the fields named below are filled, at their ustar offsets: name at 0, size at 124,
  // checksum at 148, typeflag at 156, magic at 257 and user name at 265. All other bytes stay NUL.
  Block b{};
  Put(b, 0, name);
  Put(b, 100, "0000644");
  Put(b, 108, "0001750");
  Put(b, 116, "0001750");
  char number[32];
  // Eleven octal digits leave byte 135 as the NUL that ends the 12-byte size field. For example,
  // 513 is written as "00000001001".
  std::snprintf(number, sizeof number, "%011llo", static_cast<unsigned long long>(size));
  Put(b, 124, number);
  Put(b, 136, "14707170501");
  b[156] = static_cast<uint8_t>(typeflag);
  Put(b, 257, magic);
  Put(b, 265, "builder");
  Put(b, 297, "staff");
  // The start value 256 stands for the checksum field counted as eight spaces (8 × 32), as the tar
  // format requires. The loop below then skips bytes 148 to 155.
  long total = 256;
  for (size_t i = 0; i < 512; ++i)
    if (i < 148 || i >= 156) total += sum == Sum::Unsigned ? b[i] : static_cast<int8_t>(b[i]);
  if (sum == Sum::Wrong) total += 1;
  if (sum == Sum::Zero) total = 0;
  // Six octal digits, then a NUL and a space, which is how tar writers lay out the checksum field.
  std::snprintf(number, sizeof number, "%06lo", static_cast<unsigned long>(total));
  Put(b, 148, number);
  b[154] = 0;
  b[155] = ' ';
  return b;
}

// Exposes the 512 raw bytes, NULs included, so that headers can be joined into archive text.
std::string Bytes(const Block& b) { return std::string(reinterpret_cast<const char*>(b.data()), b.size()); }
// Pads data up to the next multiple of 512: 3 bytes get 509 NULs, 513 bytes get 511, and 512 bytes
// get none.
std::string Padded(const std::string& data) {
  return data + std::string((512 - data.size() % 512) % 512, '\0');
}

class TarReaderTest : public ::testing::Test {
protected:
  void SetUp() override { folder_ = ZykFixtures::MakeTempFolder("tarreader"); }
  void TearDown() override { fs::remove_all(zApi::SystemPath(folder_)); }
  // Each call writes to the same package.tar, so a later archive replaces the earlier one.
  std::string Archive(const std::string& bytes) {
    const std::string path = folder_ + "/package.tar";
    ZykFixtures::WriteFile(path, bytes);
    return path;
  }
  // Collects member names until the reader reports the end. The result of Open is not checked, so
  // a missing file has to show up as an immediate end.
  std::vector<std::string> Names(const std::string& path) {
    TarReader reader;
    reader.Open(path);
    std::vector<std::string> names;
    for (TarEntry e = reader.NextEntry(); !e.end; e = reader.NextEntry()) names.push_back(e.header.name);
    return names;
  }
  std::string folder_;
};

// An expected name of "" means the header is rejected. The loop then also expects size 0 for that
// header.
TEST(TarHeader_Parse, AcceptanceByChecksum) {
  // The two bytes after "caf" are above 0x7F, so the signed and unsigned sums differ for this
  // name. For ASCII names they are equal.
  const std::string accented = "caf\xC3\xA9.xml";
  struct Case {
    const char* what;
    Block block;
    std::string name; // "" for a cleared header
  } cases[] = {
      {"ascii, signed sum", Header("a/zyk_manifest.xml", 10), "a/zyk_manifest.xml"},
      {"ascii, unsigned sum", Header("a/zyk_manifest.xml", 10, '0', std::string("ustar\0" "00", 8), Sum::Unsigned),
       "a/zyk_manifest.xml"},
      {"high bytes, signed sum", Header(accented, 10), accented},
      {"high bytes, unsigned sum", Header(accented, 10, '0', std::string("ustar\0" "00", 8), Sum::Unsigned), ""},
      {"checksum 0 with a name", Header("named", 10, '0', std::string("ustar\0" "00", 8), Sum::Zero), "named"},
      {"checksum 0 without a name", Header("", 10, '0', std::string("ustar\0" "00", 8), Sum::Zero), ""},
      {"checksum off by one", Header("named", 10, '0', std::string("ustar\0" "00", 8), Sum::Wrong), ""},
  };
  // Only the signed sum is accepted when high bytes are present. A zero checksum counts as absent
  // only when the name is empty, and being off by one rejects the header.
  for (const Case& c : cases) {
    const TarHeader h = TarHeader::Parse(c.block);
    EXPECT_EQ(h.name, c.name) << c.what;
    EXPECT_EQ(h.size, c.name.empty() ? 0 : 10) << c.what;
  }
}

// The magic alone decides kind and whether the user name is read. The POSIX "ustar\000" and
// unknown magic both give kind 0 and leave uname empty.
TEST(TarHeader_Parse, MagicKinds) {
  struct Case {
    std::string magic;
    int32_t kind;
    std::string uname;
  } cases[] = {
      {std::string("ustar  \0", 8), 1, "builder"},
      {std::string("GNUtar \0", 8), 2, "builder"},
      {std::string("ustar\0\0\0", 8), 3, "builder"},
      {std::string("ustar\0" "00", 8), 0, ""}, // POSIX: valid, only the extended fields stay unread
      {std::string("garbage!", 8), 0, ""},
  };
  for (const Case& c : cases) {
    const TarHeader h = TarHeader::Parse(Header("tool/lib.so", 513, '0', c.magic));
    EXPECT_EQ(h.kind, c.kind) << c.kind;
    EXPECT_EQ(h.uname, c.uname) << c.kind;
    EXPECT_EQ(h.name, "tool/lib.so");
    EXPECT_EQ(h.size, 513);
    // The stored magic is at most five bytes and is cut at the first NUL. "ustar  \0" gives
    // "ustar", "ustar\0\0\0" gives "ustar", and "garbage!" has no NUL, so it gives "garba".
    EXPECT_EQ(h.magic, c.magic.substr(0, c.magic.find('\0') == std::string::npos ? 5 : std::min<size_t>(5, c.magic.find('\0'))));
  }
}

// Leading blanks are skipped, a digit 8 or 9 counts as 0, and a blank or NUL ends the number.
// Twelve 7s give 8^12 − 1 = 68719476735.
TEST(TarHeader_Octal, FieldRules) {
  struct Case {
    std::string field;
    int64_t value;
  } cases[] = {
      {"00001000", 512}, {"   1000 ", 512}, {"0000000", 0}, {"        ", 0},
      {"19", 8},          // a character outside 0..7 adds 0
      {"17 77", 15},      // a blank ends the number
      {std::string("12\0" "7", 4), 10}, // so does a NUL
      {"777777777777", 68719476735LL},
  };
  for (const Case& c : cases) {
    const std::span<const uint8_t> field(reinterpret_cast<const uint8_t*>(c.field.data()), c.field.size());
    EXPECT_EQ(TarHeader::Octal(field), c.value) << c.field;
  }
}

// Member data is rounded up to whole blocks. First has its header at 0 and data at 512. Its 512
// bytes take one block, so second's header is at 1024 and its data at 1536. Second's 513 bytes
// take two blocks, so third's data is at 1536 + 1024 + 512.
TEST_F(TarReaderTest, WalksMembersBySizeRoundedToBlocks) {
  // 512 bytes take one block after the header, 513 take two; the walk lands on each next header.
  const std::string bytes = Bytes(Header("first", 512)) + Padded(std::string(512, 'a')) + Bytes(Header("second", 513)) +
                            Padded(std::string(513, 'b')) + Bytes(Header("third", 0)) + std::string(1024, '\0');
  TarReader reader;
  reader.Open(Archive(bytes));
  TarEntry first = reader.NextEntry();
  TarEntry second = reader.NextEntry();
  TarEntry third = reader.NextEntry();
  EXPECT_EQ(first.header.name, "first");
  EXPECT_EQ(first.dataPosition, 512);
  EXPECT_EQ(second.header.name, "second");
  EXPECT_EQ(second.dataPosition, 1536);
  EXPECT_EQ(third.header.name, "third");
  EXPECT_EQ(third.dataPosition, 1536 + 1024 + 512);
  EXPECT_TRUE(reader.NextEntry().end);
}

// A single zero block ends the walk, so "hidden" after it is never read. Running out of bytes ends
// the walk the same way as a zero block does.
TEST_F(TarReaderTest, EndsAtZeroBlockShortBlockOrMissingFile) {
  const std::string one = Bytes(Header("only", 3)) + Padded("abc");
  EXPECT_EQ(Names(Archive(one + std::string(512, '\0') + Bytes(Header("hidden", 0)))), std::vector<std::string>{"only"});
  EXPECT_EQ(Names(Archive(one)), std::vector<std::string>{"only"});                // no zero blocks at all
  EXPECT_EQ(Names(Archive(one + std::string(100, 'x'))), std::vector<std::string>{"only"}); // short last block
  EXPECT_TRUE(Names(folder_ + "/absent.tar").empty());
  // A corrupt header is one nameless member; the walk goes on with the next block.
  EXPECT_EQ(Names(Archive(Bytes(Header("bad", 0, '0', std::string("ustar\0" "00", 8), Sum::Wrong)) + Bytes(Header("next", 0)))),
            (std::vector<std::string>{"", "next"}));
}

// Directory ('5') and link ('2') members are refused and leave no file behind. The old-style
// regular typeflag NUL extracts like '0'.
TEST_F(TarReaderTest, ExtractsRegularMembersWhole) {
  const std::string data(1000, 'm');
  TarReader reader;
  reader.Open(Archive(Bytes(Header("dir/", 0, '5')) + Bytes(Header("link", 0, '2')) + Bytes(Header("old", 4, '\0')) +
                      Padded("olds") + Bytes(Header("data.xml", 1000)) + Padded(data)));
  struct Expect {
    const char* out;
    bool ok;
  } expect[] = {{"dir.out", false}, {"link.out", false}, {"old.out", true}, {"data.out", true}};
  for (const Expect& e : expect) {
    TarEntry entry = reader.NextEntry();
    ASSERT_FALSE(entry.end);
    EXPECT_EQ(reader.ExtractEntry(entry, folder_, e.out), e.ok) << e.out;
    EXPECT_EQ(fs::exists(zApi::SystemPath(folder_ + "/" + e.out)), e.ok) << e.out;
  }
  EXPECT_EQ(ZykFixtures::ReadFile(folder_ + "/old.out"), "olds");
  EXPECT_EQ(ZykFixtures::ReadFile(folder_ + "/data.out"), data);
  TarEntry end = reader.NextEntry();
  // An end entry can never be extracted.
  EXPECT_FALSE(reader.ExtractEntry(end, folder_, "end.out"));
}

// The header promises 1024 bytes and the archive holds fewer. ExtractEntry records in the entry it
// was given how many bytes it actually copied, and the folder check shows that no temporary file
// is left behind.
TEST_F(TarReaderTest, TruncatedMemberIsAFailedExtractionAndLeavesNoFile) {
  for (const size_t kept : {size_t{0}, size_t{700}, size_t{1023}}) {
    TarReader reader;
    reader.Open(Archive(Bytes(Header("zyk_manifest.xml", 1024)) + std::string(kept, 'x')));
    TarEntry entry = reader.NextEntry();
    ASSERT_FALSE(entry.end);
    EXPECT_FALSE(reader.ExtractEntry(entry, folder_, "out.xml")) << kept;
    EXPECT_EQ(entry.extracted, static_cast<int64_t>(kept));
    EXPECT_FALSE(fs::exists(zApi::SystemPath(folder_ + "/out.xml"))) << kept;
  }
  EXPECT_EQ(std::distance(fs::directory_iterator(zApi::SystemPath(folder_)), fs::directory_iterator()), 1); // only the archive
}

// An output name is accepted only as a single plain component. Separators of either kind, ".",
// "..", the empty name and absolute paths are all refused.
TEST_F(TarReaderTest, ExtractionNeverWritesOutsideItsFolder) {
  fs::create_directories(zApi::SystemPath(folder_ + "/inside"));
  TarReader reader;
  reader.Open(Archive(Bytes(Header("m.xml", 2)) + Padded("ok")));
  TarEntry entry = reader.NextEntry();
  for (const char* name : {"../escaped.xml", "sub/x.xml", "..\\x.xml", "..", ".", "", "/tmp/abs.xml"})
    EXPECT_FALSE(reader.ExtractEntry(entry, folder_ + "/inside", name)) << name;
  EXPECT_FALSE(fs::exists(zApi::SystemPath(folder_ + "/escaped.xml")));
  EXPECT_TRUE(fs::is_empty(zApi::SystemPath(folder_ + "/inside")));
  // A link planted under the output name is replaced, not written through.
  std::error_code linkError;
  fs::create_symlink(zApi::SystemPath(folder_ + "/victim"), zApi::SystemPath(folder_ + "/inside/m.xml"), linkError);
  if (linkError && ZykFixtures::kLinksNeedPrivilege)
    GTEST_SKIP() << "no symbolic link can be made here (Windows needs a privilege): " << linkError.message();
  ASSERT_FALSE(linkError) << linkError.message();
  EXPECT_TRUE(reader.ExtractEntry(entry, folder_ + "/inside", "m.xml"));
  EXPECT_FALSE(fs::exists(zApi::SystemPath(folder_ + "/victim")));
  EXPECT_EQ(ZykFixtures::ReadFile(folder_ + "/inside/m.xml"), "ok");
}

// Headers that describe the next member are no members; what they say applies to that member.
TEST_F(TarReaderTest, ExtensionHeadersApplyToTheNextMember) {
  using TlAddOnTests::PaxRecord;
  using TlAddOnTests::TarMember;
  // The size field in base-256: a first byte of 0x80 marks it, and the value 3 sits in the last
  // byte.
  std::string base256(12, '\0');
  base256[0] = static_cast<char>(0x80);
  base256[11] = 3;
  // The global 'g' header carries no path or size and changes nothing here. The 'x' header's size
  // 4 overrides the 0 in the next ustar header. The 'L' payload replaces the name "gnu/long/na",
  // which is cut short in the header that follows.
  const std::string bytes =
      TarMember("PaxHeaders/g", PaxRecord("comment", "global"), 'g') +
      TarMember("PaxHeaders/a", PaxRecord("path", "a/long/name.xml") + PaxRecord("size", "4"), 'x') +
      TarMember("a/short", "", '0') + Padded("data") + // the ustar size says 0, the pax size 4
      TarMember("././@LongLink", std::string("gnu/long/name.so") + '\0', 'L') + TarMember("gnu/long/na", "lib") +
      TarMember("base256", "abc", '0', base256) + TarMember("last", "") + TlAddOnTests::TarEnd();
  TarReader reader;
  reader.Open(Archive(bytes));
  struct Expect {
    std::string name;
    int64_t size;
    std::string data;
  } expect[] = {{"a/long/name.xml", 4, "data"}, {"gnu/long/name.so", 3, "lib"}, {"base256", 3, "abc"}, {"last", 0, ""}};
  for (const Expect& e : expect) {
    TarEntry entry = reader.NextEntry();
    ASSERT_FALSE(entry.end) << e.name;
    EXPECT_EQ(entry.header.name, e.name);
    EXPECT_EQ(entry.header.size, e.size) << e.name;
    ASSERT_TRUE(reader.ExtractEntry(entry, folder_, "out")) << e.name;
    EXPECT_EQ(ZykFixtures::ReadFile(folder_ + "/out"), e.data) << e.name;
  }
  EXPECT_TRUE(reader.NextEntry().end);
  EXPECT_EQ(reader.Refusal(), "");
}

// Each bad header comes after "first". It ends the walk, leaves its message in Refusal, and the
// reader stays at its end, so "after" is never reached.
TEST_F(TarReaderTest, RefusesHeadersItCannotFollow) {
  using TlAddOnTests::PaxRecord;
  using TlAddOnTests::TarMember;
  std::string base256Huge(12, '\x7F');
  base256Huge[0] = static_cast<char>(0xBF); // positive, far beyond 64 bits
  std::string base256Negative(12, '\xFF');
  // The flag byte, three zero bytes, then bytes 4 to 11 hold 0x7FFFFFFFFFFFFF00. That is 2^63 −
  // 256, which fits in 64 bits, but adding a block position to it would not.
  std::string base256NearLimit(12, '\xFF'); // 2^63 - 256: a number, but no position after it is
  base256NearLimit[0] = static_cast<char>(0x80);
  base256NearLimit[1] = base256NearLimit[2] = base256NearLimit[3] = '\0';
  base256NearLimit[4] = '\x7F';
  base256NearLimit[11] = '\0';
  struct Case {
    const char* what;
    std::string bytes;
    std::string refusal;
  } cases[] = {
      {"negative base-256 size", TarMember("x", "", '0', base256Negative), "member \"x\" has a size that cannot be read"},
      {"oversized base-256 size", TarMember("x", "", '0', base256Huge), "member \"x\" has a size that cannot be read"},
      {"size past any archive", TarMember("x", "", '0', base256NearLimit), "member \"x\" is larger than any archive"},
      {"pax size of 19 digits", TarMember("p", PaxRecord("size", "1000000000000000000"), 'x') + TarMember("x", ""),
       "an extended header is malformed"},
      {"malformed pax record", TarMember("p", "12 path=a\n", 'x') + TarMember("x", ""), "an extended header is malformed"},
      {"pax record without '='", TarMember("p", "9 pathx\n", 'x') + TarMember("x", ""), "an extended header is malformed"},
      {"pax size not a number", TarMember("p", PaxRecord("size", "-1"), 'x') + TarMember("x", ""),
       "an extended header is malformed"},
      {"long extension", TarMember("L", std::string(TarReader::kMaxExtensionBytes + 1, 'n'), 'L') + TarMember("x", ""),
       "an extended header of 65537 bytes is larger than 65536"},
  };
  // Every case is wrapped the same way, so a refusal shows up as the walk ending right after
  // "first".
  for (const Case& c : cases) {
    TarReader reader;
    reader.Open(Archive(TarMember("first", "1") + c.bytes + TarMember("after", "") + TlAddOnTests::TarEnd()));
    EXPECT_EQ(reader.NextEntry().header.name, "first") << c.what;
    EXPECT_TRUE(reader.NextEntry().end) << c.what;
    EXPECT_EQ(reader.Refusal(), c.refusal) << c.what;
    EXPECT_TRUE(reader.NextEntry().end) << c.what;
  }
}

// Looks in each colon-separated PATH entry in turn and falls back to /usr/bin and /bin when PATH
// is unset. An empty result makes the test below skip.
std::string FindTar() {
  std::stringstream path(std::getenv("PATH") ? std::getenv("PATH") : "/usr/bin:/bin");
  for (std::string dir; std::getline(path, dir, ':');)
    if (fs::exists(zApi::SystemPath(dir + "/tar"))) return dir + "/tar";
  return {};
}

TEST_F(TarReaderTest, ReadsAPackageWrittenByGnuTar) {
  const std::string tar = FindTar();
  if (tar.empty()) GTEST_SKIP() << "no tar program on PATH";
  const std::string src = folder_ + "/src";
  fs::create_directories(zApi::SystemPath(src + "/lib/deep"));
  ZykFixtures::WriteFile(src + "/lib/libTool.so", std::string(1500, 'L'));
  ZykFixtures::WriteFile(src + "/lib/deep/notes.txt", "n");
  ZykFixtures::WriteFile(src + "/zyk_manifest.xml", "<ZykAppPackage><BeVersion>*</BeVersion></ZykAppPackage>");
  // GNU tar writes each format differently. The test expects kind 1 for gnu and oldgnu, and 0 for
  // ustar and posix.
  for (const char* format : {"gnu", "oldgnu", "ustar", "posix"}) {
    const std::string out = folder_ + "/pkg-" + format + ".tar";
    const auto run = ZykFixtures::Run(tar, {"--format", format, "-cf", out, "lib", "zyk_manifest.xml"}, src);
    ASSERT_EQ(run.exitCode, 0) << format << run.err;
    TarReader reader;
    reader.Open(out);
    std::vector<std::string> names;
    TarEntry manifest;
    for (TarEntry e = reader.NextEntry(); !e.end; e = reader.NextEntry()) {
      names.push_back(e.header.name);
      if (e.header.name == "zyk_manifest.xml") manifest = e;
      if (e.header.name == "lib/libTool.so") {
        EXPECT_EQ(e.header.size, 1500) << format;
      }
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "lib/deep/notes.txt"), names.end()) << format;
    ASSERT_FALSE(manifest.end) << format;
    // Only gnu and oldgnu are expected to report kind 1, which matches the "ustar  \0" magic in
    // MagicKinds. The ustar and posix formats give 0.
    EXPECT_EQ(manifest.header.kind, std::string(format) == "gnu" || std::string(format) == "oldgnu" ? 1 : 0) << format;
    ASSERT_TRUE(reader.ExtractEntry(manifest, folder_, std::string("m-") + format + ".xml")) << format;
    EXPECT_EQ(ZykFixtures::ReadFile(folder_ + "/m-" + format + ".xml"), ZykFixtures::ReadFile(src + "/zyk_manifest.xml"));
  }
}

} // namespace

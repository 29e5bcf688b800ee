#include <ProgramImports.h>
#include <ZykFixtures.h>
#include <gtest/gtest.h>

namespace {

using Names = std::vector<std::string>;

Names ImportedNames(const std::string& bytes) {
  return TlZykUtil::ReadImportedNames({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
}

std::string PatchedU32(std::string bytes, size_t at, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

TEST(TlZykUtil_ProgramImports, ImportTableIsReadWithinBounds) {
  const Names three = {"libstdc++-6.dll", "KERNEL32.dll", "libzApi.dll"};
  const std::string good = ZykFixtures::PeBytes(three);
  const size_t section = ZykFixtures::kPeHeaderBytes;
  const size_t optional = 0x80 + 24;
  const size_t sectionTable = optional + 240;
  // Where the names end: the last one's zero.
  const size_t namesEnd = good.find(std::string("libzApi.dll\0", 12)) + 12;
  const std::string longName(TlZykUtil::kMaxImportedNameLength + 1, 'x');
  struct Case {
    const char* name;
    std::string bytes;
    Names names;
  } cases[] = {
      {"program", good, three},
      {"library", ZykFixtures::PeBytes({"libgcc_s_seh-1.dll"}, true), {"libgcc_s_seh-1.dll"}},
      {"no imports", ZykFixtures::PeBytes({}), {}},
      {"ends at the last name's zero", good.substr(0, namesEnd), three},
      {"last name without its zero", good.substr(0, namesEnd - 1), {"libstdc++-6.dll", "KERNEL32.dll"}},
      {"cut inside the entries", good.substr(0, section + 30), {}},
      {"headers only", good.substr(0, section), {}},
      {"not MZ", PatchedU32(good, 0, 0x00905A4E), {}},
      {"PE header beyond the file", PatchedU32(good, 0x3C, 0xFFFFFFF0), {}},
      {"PE header at the file's end", PatchedU32(good, 0x3C, static_cast<uint32_t>(good.size() - 4)), {}},
      {"unknown optional header", PatchedU32(good, optional, 0x010C), {}},
      {"optional header beyond the file", PatchedU32(good, 0x80 + 20, 0xFFF0 | (0x22u << 16)), {}},
      {"no import directory counted", PatchedU32(good, optional + 108, 1), {}},
      {"import table in no section", PatchedU32(good, optional + 120, 0x7FFFFFF0), {}},
      {"section's data beyond the file", PatchedU32(good, sectionTable + 20, 0xFFFFFF00), {}},
      {"sections beyond the file", PatchedU32(good, 0x80 + 4, 0xFFFF8664), {}},
      {"second name in no section", PatchedU32(good, section + 20 + 12, 0xFFFFFFF0), {"libstdc++-6.dll"}},
      {"second entry ends the table", PatchedU32(good, section + 20 + 12, 0), {"libstdc++-6.dll"}},
      {"first name empty", PatchedU32(good, section + 12, static_cast<uint32_t>(ZykFixtures::kPeSectionAddress + good.size() - section - 1)), {}},
      {"name longer than a name may be", ZykFixtures::PeBytes({"a.dll", longName}), {"a.dll"}},
      {"longest name", ZykFixtures::PeBytes({longName.substr(1)}), {longName.substr(1)}},
      {"nothing", std::string(600, 'x'), {}},
      {"empty", "", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(ImportedNames(c.bytes), c.names) << c.name;
}

// A table whose entries go on past any real program's stops at the bound.
TEST(TlZykUtil_ProgramImports, ManyEntriesStopAtTheBound) {
  Names many;
  for (size_t i = 0; i < TlZykUtil::kMaxImportedNames + 10; ++i) many.push_back("m" + std::to_string(i) + ".dll");
  const Names names = ImportedNames(ZykFixtures::PeBytes(many));
  ASSERT_EQ(names.size(), TlZykUtil::kMaxImportedNames);
  EXPECT_EQ(names.back(), many[TlZykUtil::kMaxImportedNames - 1]);
}

} // namespace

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

// Libraries loaded at the first call into them are loaded as much as the others: the delay-load table
// (its entries' names relative to the image, or in the oldest form at their address in memory).
TEST(TlZykUtil_ProgramImports, DelayLoadedImportsCount) {
  const std::string both = ZykFixtures::PeBytes({"KERNEL32.dll"}, false, {"libdelayed.dll", "libLater.dll"});
  const size_t section = ZykFixtures::kPeHeaderBytes;
  const size_t optional = 0x80 + 24;
  const size_t delayTable = section + 2 * 20 + 8; // after the import entries and their empty list
  const uint32_t firstName = static_cast<uint32_t>(ZykFixtures::kPeSectionAddress + both.find("libdelayed.dll") - section);
  struct Case {
    const char* name;
    std::string bytes;
    Names names;
  } cases[] = {
      {"both tables", both, {"KERNEL32.dll", "libdelayed.dll", "libLater.dll"}},
      {"delay-load table only", ZykFixtures::PeBytes({}, true, {"libdelayed.dll"}), {"libdelayed.dll"}},
      {"address in memory",
       PatchedU32(PatchedU32(PatchedU32(both, optional + 24, 0x400000), delayTable, 0), delayTable + 4, 0x400000 + firstName),
       {"KERNEL32.dll", "libdelayed.dll", "libLater.dll"}},
      {"address in memory below the image", PatchedU32(PatchedU32(both, optional + 24, 0x400000), delayTable, 0), {"KERNEL32.dll"}},
      {"second name in no section", PatchedU32(both, delayTable + 32 + 4, 0xFFFFFFF0), {"KERNEL32.dll", "libdelayed.dll"}},
      {"delay-load table in no section", PatchedU32(both, optional + 112 + 13 * 8, 0x7FFFFFF0), {"KERNEL32.dll"}},
      {"no delay-load directory counted", PatchedU32(both, optional + 108, 13), {"KERNEL32.dll"}},
  };
  for (const Case& c : cases) EXPECT_EQ(ImportedNames(c.bytes), c.names) << c.name;
}

// The program of `good` with `decoys` more sections before its own, each mapping its own junk; with
// `shadow`, the first decoy maps the addresses of the program's own section too, and being first in
// the table, answers for them.
std::string ManySections(const std::string& good, size_t decoys, bool shadow) {
  const size_t pe = 0x80, optional = pe + 24, table = optional + 240;
  const size_t count = decoys + 1;
  std::string headers = good.substr(0, table);
  headers[pe + 6] = static_cast<char>(count & 0xFF);
  headers[pe + 7] = static_cast<char>(count >> 8);
  const std::string own = good.substr(table, 40);
  const std::string ownData = good.substr(ZykFixtures::kPeHeaderBytes);
  const size_t dataAt = table + count * 40;
  const size_t junkAt = dataAt + ownData.size();
  std::string sections;
  for (size_t i = 0; i < decoys; ++i) {
    std::string decoy(40, '\0');
    decoy.replace(0, 6, ".decoy");
    const uint32_t address = shadow && i == 0 ? ZykFixtures::kPeSectionAddress : static_cast<uint32_t>(0x100000 + i * 0x1000);
    decoy = PatchedU32(decoy, 8, static_cast<uint32_t>(ownData.size()));
    decoy = PatchedU32(decoy, 12, address);
    decoy = PatchedU32(decoy, 16, static_cast<uint32_t>(ownData.size()));
    decoy = PatchedU32(decoy, 20, static_cast<uint32_t>(junkAt));
    sections += decoy;
  }
  sections += PatchedU32(own, 20, static_cast<uint32_t>(dataAt));
  return headers + sections + ownData + std::string(ownData.size(), 'j');
}

// A file of many sections is read as one of few (each read finds its section by a search): the first
// section in the table that maps an address answers for it.
TEST(TlZykUtil_ProgramImports, ManySections) {
  const Names three = {"libstdc++-6.dll", "KERNEL32.dll", "libzApi.dll"};
  const std::string good = ZykFixtures::PeBytes(three);
  EXPECT_EQ(ImportedNames(ManySections(good, 0, false)), three);
  EXPECT_EQ(ImportedNames(ManySections(good, 65534, false)), three);
  EXPECT_EQ(ImportedNames(ManySections(good, 3, true)), Names{}) << "the junk of the first section that maps the table";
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

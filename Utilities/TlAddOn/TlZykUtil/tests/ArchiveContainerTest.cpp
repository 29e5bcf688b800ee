/*
 * Tests for the zArchive container. A container can only be constructed while a zFsLib library
 * object is alive, so the fixture builds the library in SetUp and makes a fresh temporary folder
 * that TearDown deletes with everything in it. The tests cover entry order and find, add, replace
 * and delete. They also cover stable entry addresses, byte-identical save and load round trips
 * with the saved file's permissions, saving over a file that a loaded container still reads, and
 * UTF-8 names. The rest cover damaged or foreign files, failed saves, and adding entries straight
 * from disk files. The Data helper turns an entry into a string so its bytes can be compared.
 */
#include <Tl/Object.h>
#include <cerrno>
#include <ZykFixtures.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <zOrvex/zArchive.h>
#include <zOrvex/zFsLib.h>
#include <zApi/zSystemPath.h>

namespace fs = std::filesystem;
using ZykFixtures::Entries;

namespace {

// The library is built before anything else, because ContainersNeedALivingLibrary shows that
// construction fails with zERROR_NOT_READY without one. library_ is kept for the whole test.
class zArchive_Files : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_EQ(zFsLib_Construct(library_.Out(), nullptr), zOK);
    // Every file the tests write is named through Path inside this folder, so FilesInFolder can
    // count what a save left behind.
    folder_ = ZykFixtures::MakeTempFolder("zarchive");
  }
  void TearDown() override { fs::remove_all(zApi::SystemPath(folder_)); }

  // Uses EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
  // void. If construction fails, the returned object is empty and the later calls fail loudly.
  Tl::Object Container() {
    Tl::Object a;
    EXPECT_EQ(zArchive_Construct(a.Out(), nullptr), zOK);
    return a;
  }
  std::string Path(const std::string& name) const { return folder_ + "/" + name; }
  // Counts the entries directly in folder_. Tests use this to prove that a save or a failed save
  // left no temporary file beside its target.
  size_t FilesInFolder() const {
    size_t n = 0;
    for ([[maybe_unused]] const auto& e : fs::directory_iterator(zApi::SystemPath(folder_))) ++n;
    return n;
  }

  Tl::Object library_;
  std::string folder_;
};

// The string is built from the entry's data pointer and its FileSize, so embedded NUL bytes are
// kept. A name that Find cannot locate gives "<missing>", so the comparison fails instead of
// reading at a bad index.
std::string Data(zArchive a, const char* name) {
  zSize index = 0;
  if (zArchive_Find(a, name, &index) != zOK) return "<missing>";
  return std::string(static_cast<const char*>(zArchive_FileData(a, index)), zArchive_FileSize(a, index));
}

// Construction depends on a live library: it fails before one exists and again after it is reset.
// A container made in between keeps working and still reports zero files.
TEST(zArchive_Library, ContainersNeedALivingLibrary) {
  Tl::Object archive;
  EXPECT_EQ(zArchive_Construct(archive.Out(), nullptr), zERROR_NOT_READY);
  Tl::Object library;
  ASSERT_EQ(zFsLib_Construct(library.Out(), nullptr), zOK);
  EXPECT_TRUE(zFsLib_Is(library.Get()));
  ASSERT_EQ(zArchive_Construct(archive.Out(), nullptr), zOK);
  EXPECT_TRUE(zArchive_Is(archive.Get()));
  EXPECT_FALSE(zArchive_Is(library.Get()));
  library.Reset();
  Tl::Object second;
  EXPECT_EQ(zArchive_Construct(second.Out(), nullptr), zERROR_NOT_READY);
  EXPECT_EQ(zArchive_FileCount(archive.Get()), 0u) << "an archive made earlier stays usable";
}

TEST_F(zArchive_Files, EntriesInOrderWithFindAddReplaceDelete) {
  Tl::Object a = Container();
  ASSERT_EQ(zArchive_AddData(a.Get(), "script.xml", "<s/>", 4), zOK);
  ASSERT_EQ(zArchive_AddData(a.Get(), "data/one", "1111", 4), zOK);
  ASSERT_EQ(zArchive_AddData(a.Get(), "empty", nullptr, 0), zOK);
  // Adding an existing name replaces the data at the same index, here 1, so the count stays at 3.
  ASSERT_EQ(zArchive_AddData(a.Get(), "data/one", "22", 2), zOK) << "replaces in place";
  ASSERT_EQ(zArchive_FileCount(a.Get()), 3u);
  EXPECT_STREQ(zArchive_FileName(a.Get(), 1), "data/one");
  EXPECT_EQ(Data(a.Get(), "data/one"), "22");
  EXPECT_EQ(zArchive_FileSize(a.Get(), 2), 0u);
  // An empty entry still has a non-null data pointer, unlike an index out of range.
  EXPECT_NE(zArchive_FileData(a.Get(), 2), nullptr);

  ASSERT_EQ(zArchive_DeleteFile(a.Get(), "script.xml"), zOK);
  // Deleting a name that is no longer there counts as success.
  EXPECT_EQ(zArchive_DeleteFile(a.Get(), "script.xml"), zOK) << "nothing left to delete";
  zSize index = 99;
  EXPECT_EQ(zArchive_Find(a.Get(), "script.xml", &index), zERROR_NOT_FOUND);
  ASSERT_EQ(zArchive_Find(a.Get(), "empty", &index), zOK);
  // Deleting index 0 shifts the later entries down, so "empty" moves from 2 to 1. Index 2 is then
  // out of range and gives null for both name and data.
  EXPECT_EQ(index, 1u) << "indices follow a deletion";
  EXPECT_EQ(zArchive_FileName(a.Get(), 2), nullptr);
  EXPECT_EQ(zArchive_FileData(a.Get(), 2), nullptr);

  // The empty name is refused, and so is ".zarchive", the name the marker member has in the tar
  // files of OnlyContainersLoad. Both adding and deleting refuse them.
  for (const char* bad : {"", ".zarchive"}) {
    EXPECT_EQ(zArchive_AddData(a.Get(), bad, "x", 1), zERROR_PARAMETER) << bad;
    EXPECT_EQ(zArchive_DeleteFile(a.Get(), bad), zERROR_PARAMETER) << bad;
  }
  // Null data with a non-zero size is refused, and so is a null container.
  EXPECT_EQ(zArchive_AddData(a.Get(), "x", nullptr, 3), zERROR_PARAMETER);
  EXPECT_EQ(zArchive_AddData(nullptr, "x", "x", 1), zERROR_PARAMETER);
}

// Adds 2000 small entries and deletes one. The 1 MiB entry's data pointer, taken before, must stay
// equal afterwards, so its bytes were neither moved nor copied.
TEST_F(zArchive_Files, AddingAnEntryLeavesTheOthersInPlace) {
  Tl::Object a = Container();
  const std::string big(1 << 20, 'b');
  ASSERT_EQ(zArchive_AddData(a.Get(), "big", big.data(), big.size()), zOK);
  const void* before = zArchive_FileData(a.Get(), 0);
  for (int i = 0; i < 2000; ++i) {
    const std::string name = "data/" + std::to_string(i);
    ASSERT_EQ(zArchive_AddData(a.Get(), name.c_str(), "x", 1), zOK);
  }
  ASSERT_EQ(zArchive_DeleteFile(a.Get(), "data/5"), zOK);
  EXPECT_EQ(zArchive_FileData(a.Get(), 0), before) << "entry bytes were moved or copied";
}

TEST_F(zArchive_Files, SaveAndLoadKeepEntriesAndGiveEqualBytes) {
  // The name is 11 + 150 + 3 = 164 characters, more than the 100-byte name field of a plain tar
  // header. The data includes NUL bytes.
  const std::string longName = std::string("data/12345-").append(150, 'n').append(".so");
  const Entries entries{{"script.xml", "<Script/>"}, {longName, std::string("\0bin\0ary", 8)}, {"empty", ""}};
  ZykFixtures::WriteFirmware(Path("a.dat"), "", entries);
  EXPECT_EQ(ZykFixtures::ReadFirmware(Path("a.dat")), entries);

  Tl::Object a = Container();
  ASSERT_EQ(zArchive_Load(a.Get(), Path("a.dat").c_str()), zOK);
  ASSERT_EQ(zArchive_Save(a.Get(), Path("b.dat").c_str()), zOK);
  // Loading and saving again must give byte-identical files, so the save writes exactly the layout
  // of the fixture's firmware writer.
  EXPECT_EQ(ZykFixtures::ReadFile(Path("a.dat")), ZykFixtures::ReadFile(Path("b.dat")));
#ifdef _WIN32
  // Windows files have no mode, only a read-only flag: a new container is not read-only.
  EXPECT_EQ(fs::status(Path("b.dat")).permissions() & fs::perms::owner_write, fs::perms::owner_write);
#else
  // On POSIX the saved file's mode must be exactly rw-r--r--.
  EXPECT_EQ(fs::status(zApi::SystemPath(Path("b.dat"))).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
#endif
}

// A loaded container keeps reading its file; saving another over it replaces the file under it (on
// Windows too, where an open file is replaced only when its reader allows it).
TEST_F(zArchive_Files, SavingOverALoadedContainerLeavesItsReaderWhole) {
  // The loaded container must still return "old bytes" after another container's save replaced
  // a.dat. A new load then sees "new".
  ZykFixtures::WriteFirmware(Path("a.dat"), "<old/>", {{"data/x", "old bytes"}});
  Tl::Object loaded = Container();
  ASSERT_EQ(zArchive_Load(loaded.Get(), Path("a.dat").c_str()), zOK);
  Tl::Object other = Container();
  ASSERT_EQ(zArchive_AddData(other.Get(), "data/x", "new", 3), zOK);
  ASSERT_EQ(zArchive_Save(other.Get(), Path("a.dat").c_str()), zOK);
  EXPECT_EQ(Data(loaded.Get(), "data/x"), "old bytes");
  Tl::Object again = Container();
  ASSERT_EQ(zArchive_Load(again.Get(), Path("a.dat").c_str()), zOK);
  EXPECT_EQ(Data(again.Get(), "data/x"), "new");
  EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file stays behind";
}

// Names are UTF-8 in the container whatever the locale of the program (none is set here).
TEST_F(zArchive_Files, NonAsciiNamesAreKeptAsUtf8) {
  Tl::Object a = Container();
  // The name contains a valid two-byte UTF-8 sequence.
  const std::string name = "lib/libMessung_\xC3\xBC.so";
  ASSERT_EQ(zArchive_AddData(a.Get(), name.c_str(), "so", 2), zOK);
  ASSERT_EQ(zArchive_Save(a.Get(), Path("u.dat").c_str()), zOK);
  Tl::Object b = Container();
  ASSERT_EQ(zArchive_Load(b.Get(), Path("u.dat").c_str()), zOK);
  EXPECT_EQ(Data(b.Get(), name.c_str()), "so");
  const std::string bytes = ZykFixtures::ReadFile(Path("u.dat"));
  // The name must be stored as a pax "path=" record, and there must be no hdrcharset record.
  EXPECT_NE(bytes.find("path=" + name + "\n"), std::string::npos) << "a pax record";
  EXPECT_EQ(bytes.find("hdrcharset"), std::string::npos) << "UTF-8, the pax default, not raw bytes";

  // None of these names is well-formed UTF-8. Each is refused, and the count stays at the single
  // entry added above.
  for (const char* bad : {"lib\xFC.so", "\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    EXPECT_EQ(zArchive_AddData(a.Get(), bad, "x", 1), zERROR_PARAMETER) << bad;
  }
  EXPECT_EQ(zArchive_FileCount(a.Get()), 1u);
}

// A container cut anywhere after its marker is damaged, also at a member boundary: the end-of-archive
// records must be there.
TEST_F(zArchive_Files, CutContainersAreDamaged) {
  ZykFixtures::WriteFirmware(Path("good.dat"), "<s/>", {{"data/a", std::string(700, 'a')}, {"data/b", "b"}});
  const std::string whole = ZykFixtures::ReadFile(Path("good.dat"));
  // A tar file is made of 512-byte blocks.
  ASSERT_EQ(whole.size() % 512, 0u);
  // The two 512-byte end-of-archive records take the last 1024 bytes.
  const size_t end = whole.size() - 1024; // the end-of-archive records follow the last member
  // The last member, data/b, takes one header block and one data block, because its single byte is
  // padded to 512. So lastMember + 700 falls inside that data block.
  const size_t lastMember = end - 1024;   // its header and one block of data
  struct Case {
    const char* name;
    size_t size;
  } cases[] = {{"at a member boundary", lastMember}, {"after the last member", end},
               {"one end record", end + 512},        {"inside a member", lastMember + 700}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ZykFixtures::WriteFile(Path("cut.dat"), whole.substr(0, c.size));
    Tl::Object a = Container();
    EXPECT_EQ(zArchive_Load(a.Get(), Path("cut.dat").c_str()), zERROR_ARCHIVE_DAMAGED);
    // A failed load leaves the container empty.
    EXPECT_EQ(zArchive_FileCount(a.Get()), 0u);
  }
  Tl::Object a = Container();
  EXPECT_EQ(zArchive_Load(a.Get(), Path("good.dat").c_str()), zOK);
  EXPECT_EQ(zArchive_FileCount(a.Get()), 3u);
}

// Each file type maps to a status. A plain tar without the marker (package.tar), a tar whose
// marker holds other text, a non-tar file and a folder give zERROR_FORMAT. A tar with the right
// marker but a repeated name or a directory member gives zERROR_ARCHIVE_DAMAGED. A missing path
// gives zERROR_NOT_FOUND.
TEST_F(zArchive_Files, OnlyContainersLoad) {
  ZykFixtures::WriteFile(Path("random.dat"), "this is no tar file at all, just some text of some length....");
  ZykFixtures::WriteFile(Path("empty.dat"), "");
  ZykFixtures::WriteTar(Path("package.tar"), {{"zyk_manifest.xml", "<ZykAppPackage/>"}, {"libA.so", "A"}});
  ZykFixtures::WriteTar(Path("fake.tar"), {{".zarchive", "some other marker"}, {"script.xml", "<s/>"}});
  ZykFixtures::WriteTar(Path("dup.tar"), {{".zarchive", "zOrvex archive container 1\n"}, {"a", "1"}, {"a", "2"}});
  ZykFixtures::WriteTar(Path("dir.tar"),
                        {{".zarchive", "zOrvex archive container 1\n"}, {"d", "", ZykFixtures::TarMember::Directory}});
  fs::create_directories(zApi::SystemPath(Path("folder")));
  ZykFixtures::WriteFirmware(Path("good.dat"), "<s/>");
  // The first 1100 bytes of a good container, which cuts it inside its members.
  ZykFixtures::WriteFile(Path("cut.dat"), ZykFixtures::ReadFile(Path("good.dat")).substr(0, 1100));

  struct Case {
    const char* name;
    zStatus status;
  } cases[] = {{"random.dat", zERROR_FORMAT}, {"empty.dat", zERROR_FORMAT},      {"package.tar", zERROR_FORMAT},
               {"fake.tar", zERROR_FORMAT},   {"dup.tar", zERROR_ARCHIVE_DAMAGED}, {"dir.tar", zERROR_ARCHIVE_DAMAGED},
               {"folder", zERROR_FORMAT},     {"missing.dat", zERROR_NOT_FOUND}, {"cut.dat", zERROR_ARCHIVE_DAMAGED}};
  for (const Case& c : cases) {
    Tl::Object a = Container();
    // "kept" is added before each load and checked after it, so a failed load must leave the
    // container's earlier contents alone.
    ASSERT_EQ(zArchive_AddData(a.Get(), "kept", "k", 1), zOK);
    EXPECT_EQ(zArchive_Load(a.Get(), Path(c.name).c_str()), c.status) << c.name;
    EXPECT_EQ(Data(a.Get(), "kept"), "k") << "a failed load changes nothing: " << c.name;
  }
  Tl::Object a = Container();
  EXPECT_EQ(zArchive_Load(a.Get(), Path("good.dat").c_str()), zOK);
}

TEST_F(zArchive_Files, AFailedSaveKeepsWhatWasThere) {
  Tl::Object a = Container();
  ASSERT_EQ(zArchive_AddData(a.Get(), "script.xml", "<s/>", 4), zOK);
  fs::create_directories(zApi::SystemPath(Path("target.dat")));
  ZykFixtures::WriteFile(Path("target.dat/inside"), "keep");
  EXPECT_EQ(zArchive_Save(a.Get(), Path("target.dat").c_str()), zERROR_IO);
  EXPECT_EQ(errno, EISDIR) << "the system's reason is left for the message";
  EXPECT_EQ(ZykFixtures::ReadFile(Path("target.dat/inside")), "keep");
  EXPECT_EQ(zArchive_Save(a.Get(), Path("missing/x.dat").c_str()), zERROR_IO);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(FilesInFolder(), 1u) << "no temporary file stays behind";
}

// A file goes in as it is on disk, without passing through memory, and comes out of a save unchanged.
TEST_F(zArchive_Files, FilesAreAddedFromDisk) {
  // 3 << 20 = 3145728 bytes, each set from its index so misplaced blocks would differ.
  std::string big(3 << 20, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7 + i / 4096);
  ZykFixtures::WriteFile(Path("big.so"), big);
  ZykFixtures::WriteFile(Path("empty.so"), "");
  Tl::Object a = Container();
  ASSERT_EQ(zArchive_AddData(a.Get(), "script.xml", "<s/>", 4), zOK);
  ASSERT_EQ(zArchive_AddData(a.Get(), "data/lib", "old", 3), zOK);
  ASSERT_EQ(zArchive_AddData(a.Get(), "last", "l", 1), zOK);
  // AddFile replaces data/lib at its current index. data/empty is a new name, so it is appended
  // last, as the expected entry list shows.
  ASSERT_EQ(zArchive_AddFile(a.Get(), "data/lib", Path("big.so").c_str()), zOK);
  ASSERT_EQ(zArchive_AddFile(a.Get(), "data/empty", Path("empty.so").c_str()), zOK);
  EXPECT_EQ(Data(a.Get(), "data/lib"), big);
  ASSERT_EQ(zArchive_Save(a.Get(), Path("out.dat").c_str()), zOK);
  EXPECT_EQ(ZykFixtures::ReadFirmware(Path("out.dat")),
            (Entries{{"script.xml", "<s/>"}, {"data/lib", big}, {"last", "l"}, {"data/empty", ""}}))
      << "in place of the entry of that name, else last";

  // Each failing AddFile leaves data/lib unchanged: a missing file gives NOT_FOUND, a folder gives
  // IO, and an empty path gives PARAMETER.
  struct Case {
    const char* name;
    std::string path;
    zStatus status;
  } cases[] = {{"missing", Path("none.so"), zERROR_NOT_FOUND},
               {"a folder", folder_, zERROR_IO},
               {"empty path", "", zERROR_PARAMETER}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zArchive_AddFile(a.Get(), "data/lib", c.path.c_str()), c.status);
    EXPECT_EQ(Data(a.Get(), "data/lib"), big) << "unchanged";
  }
  // An empty entry name is refused even when the source file exists.
  EXPECT_EQ(zArchive_AddFile(a.Get(), "", Path("big.so").c_str()), zERROR_PARAMETER);
}

} // namespace

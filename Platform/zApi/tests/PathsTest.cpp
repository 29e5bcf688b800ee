/*
 * Tests the zPath text functions that split, join, absolutize and canonicalize paths written with
 * either separator. It also tests zDirectory calls that find the program's folder, create folders
 * and list files under a TempDriveRoot fixture, where drives.Native turns a drive path such as
 * "C:/pkg" into a real folder. The last tests cover the zApi checks for device names and for names
 * the system would change; their expected answers depend on whether the host's preferred separator
 * is '\\'. Each table case is traced by its path, so a failure names the input that caused it.
 */
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <zApi/zArray.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>
#include <zApi/zSystemPath.h>
#include <zApiTest/TempDriveRoot.h>

namespace {

namespace fs = std::filesystem;

// One input path with the expected answer of each of the five part getters; an empty string means
// the getter must answer empty text.
struct PartsCase {
  const char* path;
  const char* directory;
  const char* fileName;
  const char* baseName;
  const char* extension;
  const char* stripped;
};

TEST(zApi_Paths, PartsOfAPath) {
  // Only the last dot of the file name starts the extension ("archive.tar.gz" gives base
  // "archive.tar" and "gz"). A dot in a folder ("/opt/a.b/file") or a leading dot (".profile")
  // gives none. A root stays in the directory ("C:/a" gives "C:/", "/.profile" gives "/").
  const PartsCase cases[] = {
      {"C:/pkg/14-stock.dat", "C:/pkg", "14-stock.dat", "14-stock", "dat", "C:/pkg/14-stock"},
      {"C:\\pkg\\tool.tar", "C:\\pkg", "tool.tar", "tool", "tar", "C:\\pkg\\tool"},
      {"/opt/a.b/file", "/opt/a.b", "file", "file", "", "/opt/a.b/file"},
      {"/opt/archive.tar.gz", "/opt", "archive.tar.gz", "archive.tar", "gz", "/opt/archive.tar"},
      {"/.profile", "/", ".profile", ".profile", "", "/.profile"},
      {"C:/a", "C:/", "a", "a", "", "C:/a"},
      {"name.txt", "", "name.txt", "name", "txt", "name"},
      {"", "", "", "", "", ""},
  };
  for (const PartsCase& c : cases) {
    SCOPED_TRACE(c.path);
    // One 64-byte buffer is reused by every getter and fits every expected result here, so a
    // status other than zOK is a failure of the getter and not of the size.
    char out[64];
    ASSERT_EQ(zPath_Directory(c.path, out, sizeof out), zOK);
    EXPECT_STREQ(out, c.directory);
    ASSERT_EQ(zPath_FileName(c.path, out, sizeof out), zOK);
    EXPECT_STREQ(out, c.fileName);
    ASSERT_EQ(zPath_BaseName(c.path, out, sizeof out), zOK);
    EXPECT_STREQ(out, c.baseName);
    ASSERT_EQ(zPath_Extension(c.path, out, sizeof out), zOK);
    EXPECT_STREQ(out, c.extension);
    ASSERT_EQ(zPath_StripExtension(c.path, out, sizeof out), zOK);
    EXPECT_STREQ(out, c.stripped);
  }
}

TEST(zApi_Paths, ResultsThatDoNotFitAreRefused) {
  // The buffer starts as "xyz", so the empty text after the refusal shows the call cleared it
  // rather than keeping old or cut text; 4 bytes hold 3 characters and "long-name" has 9.
  char out[4] = "xyz";
  EXPECT_EQ(zPath_FileName("/a/long-name", out, sizeof out), zERROR_BUFFER_SIZE);
  EXPECT_STREQ(out, "");
  // "/ab/cd" needs 7 bytes with its zero; only the status is checked here.
  EXPECT_EQ(zPath_Combine("/ab", "cd", out, sizeof out), zERROR_BUFFER_SIZE);
  EXPECT_EQ(zPath_Directory(nullptr, out, sizeof out), zERROR_PARAMETER);
}

TEST(zApi_Paths, CombineAndAbsolute) {
  char out[256];
  ASSERT_EQ(zPath_Combine("/opt/app", "pkg", out, sizeof out), zOK);
  EXPECT_STREQ(out, "/opt/app/pkg");
  // A trailing separator on the first part is not doubled, and the first part's separator style is
  // kept for the joint.
  ASSERT_EQ(zPath_Combine("C:\\app\\", "pkg", out, sizeof out), zOK);
  EXPECT_STREQ(out, "C:\\app\\pkg");
  ASSERT_EQ(zPath_Combine("", "pkg", out, sizeof out), zOK);
  EXPECT_STREQ(out, "pkg");

  // Absolute means a leading '/' or '\\', or a drive letter of either case followed by a
  // separator; "./x" is relative and null answers false.
  EXPECT_TRUE(zPath_IsAbsolute("/x"));
  EXPECT_TRUE(zPath_IsAbsolute("\\x"));
  EXPECT_TRUE(zPath_IsAbsolute("C:/x"));
  EXPECT_TRUE(zPath_IsAbsolute("d:\\x"));
  EXPECT_FALSE(zPath_IsAbsolute("update_config.xml"));
  EXPECT_FALSE(zPath_IsAbsolute("./x"));
  EXPECT_FALSE(zPath_IsAbsolute(nullptr));

  // A relative path is joined to the process's current folder.
  ASSERT_EQ(zPath_ToAbsolute("sub/file", out, sizeof out), zOK);
  // The current folder with '/' on every system (Windows answers backslashes).
  EXPECT_EQ(std::string(out), (fs::current_path() / "sub/file").generic_string());
  // An already absolute path comes back unchanged.
  ASSERT_EQ(zPath_ToAbsolute("C:/x", out, sizeof out), zOK);
  EXPECT_STREQ(out, "C:/x");
}

TEST(zApi_Paths, CanonicalRemovesDotsAndDoubleSeparators) {
  // "." and ".." are resolved, doubled and trailing separators dropped and backslashes turned to
  // '/'. ".." above a root is dropped ("/../x" gives "/x") but kept for a relative path
  // ("a/../../b" gives "../b"), and a bare drive gains its root.
  const std::pair<const char*, const char*> cases[] = {
      {"/opt/app/bin/./../../res/tessdata", "/opt/res/tessdata"},
      {"C:\\a\\b\\..\\c", "C:/a/c"},
      {"/a//b/", "/a/b"},
      {"/../x", "/x"},
      {"a/../../b", "../b"},
      {"./", "."},
      {"C:", "C:/"},
  };
  for (const auto& [path, expected] : cases) {
    char out[64];
    ASSERT_EQ(zPath_ToCanonical(path, out, sizeof out), zOK) << path;
    EXPECT_STREQ(out, expected) << path;
  }
}

TEST(zApi_Directories, ApplicationFolderIsTheProgramsFolder) {
  char out[1024];
  ASSERT_EQ(zDirectory_Application(out, sizeof out), zOK);
  // The folder must hold the running test program's file, named by the ZYK_TEST_PROGRAM macro.
  EXPECT_TRUE(fs::is_regular_file(fs::path(out) / ZYK_TEST_PROGRAM)) << out;
  std::error_code noLink; // Linux names the running program here; Windows has no such link
  // With an error_code, read_symlink reports a missing link instead of throwing, so the exact
  // comparison runs only where the link exists.
  if (const fs::path exe = fs::read_symlink("/proc/self/exe", noLink); !noLink) {
    EXPECT_EQ(std::string(out), exe.parent_path().string() + "/");
  }
  // Ends with its separator, so that two folder steps up from it give the folder above the program's.
  ASSERT_GT(std::strlen(out), 1u);
  EXPECT_TRUE(out[std::strlen(out) - 1] == '/') << out;
  // Worked example: for "/x/y/" the first zPath_Directory gives "/x/y" and the second gives "/x",
  // the same as fs::path("/x/y/").parent_path().parent_path().
  char parent[1024], above[1024];
  ASSERT_EQ(zPath_Directory(out, parent, sizeof parent), zOK);
  ASSERT_EQ(zPath_Directory(parent, above, sizeof above), zOK);
  EXPECT_EQ(fs::path(above), fs::path(out).parent_path().parent_path()) << out;
  // The folder is longer than one character, so a 2-byte buffer cannot hold it with its zero.
  char tiny[2];
  EXPECT_EQ(zDirectory_Application(tiny, sizeof tiny), zERROR_BUFFER_SIZE);
}

// Each test gets a fresh TempDriveRoot. Touch writes a one-byte file at a drive path, and Names
// copies each element's text, expecting the list to hold zString elements.
class zApi_DirectoryFiles : public testing::Test {
protected:
  void Touch(const std::string& platformPath) { std::ofstream(drives.Native(platformPath)) << "x"; }

  std::vector<std::string> Names(zArrayList list) {
    std::vector<std::string> names;
    for (zSize i = 0; i < zArrayList_Count(list); ++i)
      names.push_back(zString_Text(*static_cast<zString*>(zArrayList_At(list, i))));
    return names;
  }

  zApiTest::TempDriveRoot drives;
};

// Create accepts backslashes, makes missing parents and answers zOK when the folder is already
// there. A file in the way gives zERROR_IO, and Exists answers false for a file.
TEST_F(zApi_DirectoryFiles, CreateMakesMissingParentsUnderTheDriveRoot) {
  EXPECT_FALSE(zDirectory_Exists("C:/TlTools/ProfileSort"));
  ASSERT_EQ(zDirectory_Create("C:\\TlTools\\ProfileSort"), zOK);
  EXPECT_TRUE(zDirectory_Exists("C:/TlTools/ProfileSort"));
  EXPECT_TRUE(fs::is_directory(drives.Native("C:/TlTools/ProfileSort")));
  EXPECT_EQ(zDirectory_Create("C:/TlTools/ProfileSort"), zOK); // already there

  Touch("C:/TlTools/file");
  EXPECT_EQ(zDirectory_Create("C:/TlTools/file/sub"), zERROR_IO); // a file is in the way
  EXPECT_FALSE(zDirectory_Exists("C:/TlTools/file"));
}

// The folder "sub.dat" matches the pattern but is not listed, and the file "dat" has no ".dat".
// The extension matches in any case, and names come sorted by byte: digits, then uppercase, then
// lowercase.
TEST_F(zApi_DirectoryFiles, ListFilesSortedFilesOnlyExtensionInAnyCase) {
  ASSERT_EQ(zDirectory_Create("C:/pkg/sub.dat"), zOK); // a folder that matches the pattern
  for (const char* name : {"b.dat", "A.DAT", "14-x.dat", "c.txt", "0-y.Dat", "dat"}) Touch(std::string("C:/pkg/") + name);

  zArrayList list = nullptr;
  ASSERT_EQ(zArrayList_Construct(&list, zString_Type(), 100, nullptr), zOK);
  ASSERT_EQ(zDirectory_ListFiles("C:/pkg", "*.dat", list), zOK);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"0-y.Dat", "14-x.dat", "A.DAT", "b.dat"}));

  // Six names and not ten: the list is replaced, not appended to.
  ASSERT_EQ(zDirectory_ListFiles("C:\\pkg", "*", list), zOK); // replaces the earlier names
  EXPECT_EQ(Names(list), (std::vector<std::string>{"0-y.Dat", "14-x.dat", "A.DAT", "b.dat", "c.txt", "dat"}));

  // A missing folder fails with the earlier six names left in the list.
  EXPECT_EQ(zDirectory_ListFiles("C:/missing", "*", list), zERROR_NOT_FOUND);
  EXPECT_EQ(zArrayList_Count(list), 6u); // untouched by the failure
  zObject_Destroy(list);
}

// Names are only written into an array list of zString elements. A list of numbers and a zArray1
// of strings both give zERROR_TYPE, while a null list gives zFAIL.
TEST_F(zApi_DirectoryFiles, ListFilesRefusesListsThatCannotHoldNames) {
  ASSERT_EQ(zDirectory_Create("C:/d"), zOK);
  zArrayList numbers = nullptr;
  ASSERT_EQ(zArrayList_Construct(&numbers, z32s_Type(), 1, nullptr), zOK);
  EXPECT_EQ(zDirectory_ListFiles("C:/d", "*", numbers), zERROR_TYPE);
  zArray1 array = nullptr;
  ASSERT_EQ(zArray1_Construct(&array, zString_Type(), 1, nullptr), zOK);
  EXPECT_EQ(zDirectory_ListFiles("C:/d", "*", array), zERROR_TYPE);
  EXPECT_EQ(zDirectory_ListFiles("C:/d", "*", nullptr), zFAIL);
  zObject_Destroy(numbers);
  zObject_Destroy(array);
}

} // namespace

namespace {

// Reserved names are recognised on every host, in any case, and with an extension, a trailing dot
// or a trailing space. A longer or prefixed name ("NULL", "xNUL"), COM0 and COM10 are not
// reserved.
TEST(zApi_DeviceNames, WindowsDeviceNamesAreKnownOnEverySystem) {
  const struct {
    const char* name;
    bool reserved;
  } cases[] = {{"NUL", true},       {"nul.txt", true},   {"CON", true},      {"Aux.xml", true},  {"COM1", true},
               {"lpt9.dat", true},  {"PRN ", true},      {"NUL.", true},     {"CONOUT$", true},  {"COM\xC2\xB2", true},
               {"NULL", false},     {"CONSOLE.txt", false}, {"COM10", false}, {"COM0", false},   {"com.txt", false},
               {"xNUL", false},     {"", false},         {"Erg", false}};
  for (const auto& c : cases) EXPECT_EQ(zApi::IsReservedDeviceName(c.name), c.reserved) << c.name;
}

// Where '\\' is preferred, the device component comes back as written, with its case and trailing
// space; elsewhere every path answers empty.
TEST(zApi_DeviceNames, ADevicesNameInAPathIsFoundWhereTheSystemHasIt) {
  const bool windows = std::filesystem::path::preferred_separator == '\\';
  const struct {
    const char* path;
    const char* device;
  } cases[] = {{"NUL", "NUL"},        {"C:\\Erg\\COM1", "COM1"}, {"Erg/com1.txt/x", "com1.txt"},
               {"C:/Erg/out", ""},    {"Erg\\Con \\a", "Con "},  {"", ""}};
  for (const auto& c : cases) EXPECT_EQ(zApi::DeviceComponent(c.path), windows ? c.device : "") << c.path;
}

// Windows drops a name's trailing dots and spaces and reads a ':' past the drive as a data stream: such
// a path names another file than the one written. Elsewhere every name stands as written.
TEST(zApi_DeviceNames, NamesTheSystemWouldChangeAreFoundWhereTheSystemHasThem) {
  // A drive colon ("C:Erg"), "." and ".." components and "\\\\server" shares are not flagged,
  // while a "\\\\?\\" prefix still gets its later components checked.
  const bool windows = std::filesystem::path::preferred_separator == '\\';
  const struct {
    const char* path;
    const char* altered; // the name said, null when the path stands as written
  } cases[] = {{"C:\\B5\\Ergebnis.", "'Ergebnis.' ends in a dot"},
               {"out ", "'out ' ends in a space"},
               {"Erg./a", "'Erg.' ends in a dot"},
               {"C:/Erg \\a", "'Erg ' ends in a space"},
               {"out...", "'out...' ends in a dot"},
               {"out:x", "'out:x' holds a ':'"},
               {"C:\\Erg\\out::$DATA", "'out::$DATA' holds a ':'"},
               {"\\\\?\\C:\\Erg\\a.", "'a.' ends in a dot"},
               {"C:\\Erg\\out", nullptr},
               {"C:Erg", nullptr},
               {"d:/Erg/./x/../Ergebnis.v2", nullptr},
               {"\\\\server\\share\\out", nullptr},
               {"\\\\?\\C:\\Erg", nullptr},
               {"..\\out\\", nullptr},
               {"", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    const std::string said = zApi::PathAlteration(c.path);
    // rfind with position 0 checks that the message begins with the expected text, so it may say
    // more after it.
    if (windows && c.altered) EXPECT_EQ(said.rfind(c.altered, 0), 0u) << said;
    else EXPECT_EQ(said, "");
  }
}

} // namespace

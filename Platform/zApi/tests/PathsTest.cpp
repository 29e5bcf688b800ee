#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zApi/zArray.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>
#include <zApiTest/TempDriveRoot.h>

namespace {

namespace fs = std::filesystem;

// Sets (or unsets, with nullopt) an environment variable for one test.
class EnvVar {
public:
  EnvVar(const char* name, std::optional<std::string> value) : name_(name) {
    if (const char* old = std::getenv(name)) previous_ = old;
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }
  ~EnvVar() {
    if (previous_) setenv(name_, previous_->c_str(), 1);
    else unsetenv(name_);
  }

private:
  const char* name_;
  std::optional<std::string> previous_;
};

std::string Native(const char* path) {
  char out[512];
  EXPECT_EQ(zPath_ToNative(path, out, sizeof out), zOK) << path;
  return out;
}

struct MapCase {
  const char* path;
  const char* expected; // "@" stands for the drive root
};

TEST(zApi_Paths, DriveLettersMapBelowTheRootWithTheLetterInUpperCase) {
  EnvVar root("ZAPI_DRIVE_ROOT", "/srv/drives/");
  const MapCase cases[] = {
      {"C:/TlTools/ProfileSort", "@/C/TlTools/ProfileSort"},
      {"c:\\TlTools\\ProfileSort\\a.sot", "@/C/TlTools/ProfileSort/a.sot"},
      {"z:/Mixed\\Separators/x", "@/Z/Mixed/Separators/x"},
      {"D:", "@/D"},
      {"D:\\", "@/D/"},
      {"/var/data/a.tif", "/var/data/a.tif"}, // not a drive path: kept
      {"rel\\dir/a.tif", "rel/dir/a.tif"},
      {"C:file", "C:file"},     // no separator after the colon: not a drive path
      {"1:/x", "1:/x"},         // not a letter
      {"", ""},
  };
  for (const MapCase& c : cases) {
    SCOPED_TRACE(c.path);
    std::string expected = c.expected;
    if (expected.starts_with('@')) expected = "/srv/drives" + expected.substr(1);
    EXPECT_EQ(Native(c.path), expected);
  }
}

TEST(zApi_Paths, WithoutDriveRootDrivesLiveInAPerUserFolder) {
  EnvVar root("ZAPI_DRIVE_ROOT", std::nullopt);
  EnvVar home("HOME", "/home/tester");
  EXPECT_EQ(Native("C:/TlTools"), "/home/tester/.zapi-drives/C/TlTools");
}

TEST(zApi_Paths, MappedPathThatDoesNotFitIsRefused) {
  EnvVar root("ZAPI_DRIVE_ROOT", "/r");
  char out[8];
  EXPECT_EQ(zPath_ToNative("C:/abc", out, sizeof out), zERROR_BUFFER_SIZE); // "/r/C/abc" + zero = 9
  EXPECT_STREQ(out, "");
  EXPECT_EQ(zPath_ToNative("C:/ab", out, sizeof out), zOK);
  EXPECT_STREQ(out, "/r/C/ab");
}

struct PartsCase {
  const char* path;
  const char* directory;
  const char* fileName;
  const char* baseName;
  const char* extension;
  const char* stripped;
};

TEST(zApi_Paths, PartsOfAPath) {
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
  char out[4] = "xyz";
  EXPECT_EQ(zPath_FileName("/a/long-name", out, sizeof out), zERROR_BUFFER_SIZE);
  EXPECT_STREQ(out, "");
  EXPECT_EQ(zPath_Combine("/ab", "cd", out, sizeof out), zERROR_BUFFER_SIZE);
  EXPECT_EQ(zPath_Directory(nullptr, out, sizeof out), zERROR_PARAMETER);
}

TEST(zApi_Paths, CombineAndAbsolute) {
  char out[256];
  ASSERT_EQ(zPath_Combine("/opt/app", "pkg", out, sizeof out), zOK);
  EXPECT_STREQ(out, "/opt/app/pkg");
  ASSERT_EQ(zPath_Combine("C:\\app\\", "pkg", out, sizeof out), zOK);
  EXPECT_STREQ(out, "C:\\app\\pkg");
  ASSERT_EQ(zPath_Combine("", "pkg", out, sizeof out), zOK);
  EXPECT_STREQ(out, "pkg");

  EXPECT_TRUE(zPath_IsAbsolute("/x"));
  EXPECT_TRUE(zPath_IsAbsolute("\\x"));
  EXPECT_TRUE(zPath_IsAbsolute("C:/x"));
  EXPECT_TRUE(zPath_IsAbsolute("d:\\x"));
  EXPECT_FALSE(zPath_IsAbsolute("update_config.xml"));
  EXPECT_FALSE(zPath_IsAbsolute("./x"));
  EXPECT_FALSE(zPath_IsAbsolute(nullptr));

  ASSERT_EQ(zPath_ToAbsolute("sub/file", out, sizeof out), zOK);
  EXPECT_EQ(std::string(out), (fs::current_path() / "sub/file").string());
  ASSERT_EQ(zPath_ToAbsolute("C:/x", out, sizeof out), zOK);
  EXPECT_STREQ(out, "C:/x");
}

TEST(zApi_Paths, CanonicalRemovesDotsAndDoubleSeparators) {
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
  EXPECT_EQ(std::string(out), fs::read_symlink("/proc/self/exe").parent_path().string());
  char tiny[2];
  EXPECT_EQ(zDirectory_Application(tiny, sizeof tiny), zERROR_BUFFER_SIZE);
}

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

TEST_F(zApi_DirectoryFiles, CreateMakesMissingParentsUnderTheDriveRoot) {
  EXPECT_FALSE(zDirectory_Exists("C:/TlTools/ProfileSort"));
  ASSERT_EQ(zDirectory_Create("C:\\TlTools\\ProfileSort"), zOK);
  EXPECT_TRUE(zDirectory_Exists("C:/TlTools/ProfileSort"));
  EXPECT_TRUE(fs::is_directory(drives.Root() + "/C/TlTools/ProfileSort"));
  EXPECT_EQ(zDirectory_Create("C:/TlTools/ProfileSort"), zOK); // already there

  Touch("C:/TlTools/file");
  EXPECT_EQ(zDirectory_Create("C:/TlTools/file/sub"), zERROR_IO); // a file is in the way
  EXPECT_FALSE(zDirectory_Exists("C:/TlTools/file"));
}

TEST_F(zApi_DirectoryFiles, ListFilesSortedFilesOnlyExtensionInAnyCase) {
  ASSERT_EQ(zDirectory_Create("C:/pkg/sub.dat"), zOK); // a folder that matches the pattern
  for (const char* name : {"b.dat", "A.DAT", "14-x.dat", "c.txt", "0-y.Dat", "dat"}) Touch(std::string("C:/pkg/") + name);

  zArrayList list = nullptr;
  ASSERT_EQ(zArrayList_Construct(&list, zString_Type(), 100, nullptr), zOK);
  ASSERT_EQ(zDirectory_ListFiles("C:/pkg", "*.dat", list), zOK);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"0-y.Dat", "14-x.dat", "A.DAT", "b.dat"}));

  ASSERT_EQ(zDirectory_ListFiles("C:\\pkg", "*", list), zOK); // replaces the earlier names
  EXPECT_EQ(Names(list), (std::vector<std::string>{"0-y.Dat", "14-x.dat", "A.DAT", "b.dat", "c.txt", "dat"}));

  EXPECT_EQ(zDirectory_ListFiles("C:/missing", "*", list), zERROR_NOT_FOUND);
  EXPECT_EQ(zArrayList_Count(list), 6u); // untouched by the failure
  zObject_Destroy(list);
}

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

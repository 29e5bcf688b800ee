// File names outside ASCII and files replaced while a reader holds them: what the operating system's
// file API makes of them, on every target.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <zApi/zArray.h>
#include <zApi/zFile.h>
#include <zApi/zObject.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>
#include <zApi/zSystemPath.h>
#include <zApi/zWholeFile.h>
#include <zApiTest/TempDriveRoot.h>

namespace {

namespace fs = std::filesystem;

// UTF-8 text as a path of this machine, whatever the narrow code page is.
fs::path Path(const std::string& utf8) { return fs::path(std::u8string(utf8.begin(), utf8.end())); }

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class zApi_NativeNames : public testing::Test {
protected:
  zApiTest::TempDriveRoot drives;
};

// Libraries that open files by narrow names only are handed a name they can open: on Windows the code
// page's spelling or the short name, for a folder whose name no code page holds.
TEST_F(zApi_NativeNames, NarrowNamesOpenTheFilesTheyName) {
  const std::string folder = drives.Root() + "/Pr\xC3\xBC" "fung \xCE\x94\xCE\xBF\xCE\xBA \xE6\xB8\xAC\xE5\xAE\x9A";
  ASSERT_EQ(zDirectory_Create(folder.c_str()), zOK);
  ASSERT_EQ(zFile_Save((folder + "/a.txt").c_str(), "bytes", 5), zOK);
  const std::string narrow = zApi::NarrowSystemPath(folder);
  ASSERT_FALSE(narrow.empty());
  std::FILE* file = std::fopen((narrow + "/a.txt").c_str(), "rb");
  ASSERT_NE(file, nullptr) << narrow;
  char bytes[8] = {};
  EXPECT_EQ(std::fread(bytes, 1, sizeof bytes, file), 5u);
  std::fclose(file);
  EXPECT_STREQ(bytes, "bytes");
  // An ASCII name stays as it is (the temporary root is named in several scripts).
  EXPECT_EQ(zApi::NarrowSystemPath("C:/plain/a.txt"), "C:/plain/a.txt");
}

// "ü" is two bytes in UTF-8 and one in the Windows code pages: a path passed as narrow text to the
// system would name another file.
TEST_F(zApi_NativeNames, NonAsciiFolderAndFileNamesAreKeptExactly) {
  const std::string folder = drives.Root() + "/Messung_\xC3\xBC";
  const std::string file = folder + "/Fl\xC3\xA4" "che_1.txt";
  ASSERT_EQ(zDirectory_Create(folder.c_str()), zOK);
  ASSERT_EQ(zFile_Save(file.c_str(), "bytes", 5), zOK);

  EXPECT_TRUE(fs::is_directory(Path(folder)));
  EXPECT_EQ(Read(Path(file)), "bytes");
  std::vector<std::string> names; // as UTF-8 bytes
  for (const auto& entry : fs::directory_iterator(Path(drives.Root()))) {
    const std::u8string name = entry.path().filename().u8string();
    names.emplace_back(name.begin(), name.end());
  }
  EXPECT_EQ(names, std::vector<std::string>{"Messung_\xC3\xBC"});

  EXPECT_TRUE(zFile_Exists(file.c_str()));
  EXPECT_TRUE(zDirectory_Exists(folder.c_str()));
  z64u size = 0;
  EXPECT_EQ(zFile_Size(file.c_str(), &size), zOK);
  EXPECT_EQ(size, 5u);
  zArray1 loaded = nullptr;
  ASSERT_EQ(zFile_Load(file.c_str(), &loaded, nullptr), zOK);
  EXPECT_EQ(std::string(static_cast<const char*>(zArray1_Data(loaded)), zArray1_Count(loaded)), "bytes");
  zObject_Destroy(loaded);

  zArrayList listed = nullptr;
  ASSERT_EQ(zArrayList_Construct(&listed, zString_Type(), 0, nullptr), zOK);
  ASSERT_EQ(zDirectory_ListFiles(folder.c_str(), "*.txt", listed), zOK);
  ASSERT_EQ(zArrayList_Count(listed), 1u);
  EXPECT_STREQ(zString_Text(*static_cast<const zString*>(zArrayList_At(listed, 0))), "Fl\xC3\xA4" "che_1.txt");
  zObject_Destroy(listed);

  const std::string moved = folder + "/\xC3\xBC" "ber.txt";
  ASSERT_EQ(zFile_Move(file.c_str(), moved.c_str()), zOK);
  EXPECT_FALSE(fs::exists(Path(file)));
  EXPECT_EQ(Read(Path(moved)), "bytes");
  EXPECT_EQ(zFile_Delete(moved.c_str()), zOK);
  EXPECT_FALSE(fs::exists(Path(moved)));
}

// Publishing over a file that a reader has open: POSIX renames over it (the reader keeps the old
// bytes); Windows refuses to replace a file opened without shared deletion. Either way the target is
// whole, old or new, and a refused publication can be repeated once the reader is gone.
TEST_F(zApi_NativeNames, ReplacingAFileThatAReaderHoldsLeavesItWhole) {
  const std::string target = drives.Root() + "/published.dat";
  ASSERT_EQ(zFile_Save(target.c_str(), "old bytes", 9), zOK);

  zApi::WholeFile writer;
  ASSERT_EQ(writer.Open(target), zOK);
  ASSERT_EQ(writer.Write("new bytes!", 10), zOK);
  std::ifstream reader(Path(target), std::ios::binary);
  ASSERT_TRUE(reader.is_open());
  const zStatus committed = writer.Commit();
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(reader), {}), "old bytes");
  reader.close();
  if (committed != zOK) {
    EXPECT_EQ(Read(Path(target)), "old bytes");
    ASSERT_TRUE(writer.IsPending()) << "a refused publication keeps the bytes";
    EXPECT_FALSE(writer.IsOpen()) << "the temporary file is closed before it is moved";
    ASSERT_EQ(writer.CommitAs(target, true), zOK);
  }
  EXPECT_EQ(Read(Path(target)), "new bytes!");
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(Path(drives.Root()))) left.push_back(entry.path().filename().string());
  EXPECT_EQ(left, std::vector<std::string>{"published.dat"}) << "no temporary file is left";
}

} // namespace

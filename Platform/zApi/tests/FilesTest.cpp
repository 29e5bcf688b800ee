/*
 * Tests of whole-file saving and loading, delete, copy, move and size, and buffered file handles,
 * all on "C:/..." paths that the zApiTest::TempDriveRoot member maps to native folders. Before
 * each test the fixture creates C:/data. Its Read, Write and FolderEntries helpers reach the
 * native files through the standard library, so each check does not depend on the zFile call it
 * checks. FileSizeLimit lowers the process file-size limit to make a save fail part way. Some
 * tests use /proc/self/status and /dev/full, so they need Linux.
 */
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>
#include <zApi/zArray.h>
#include <zApi/zFile.h>
#include <zApi/zPath.h>
#include <zApiTest/TempDriveRoot.h>

namespace {

namespace fs = std::filesystem;

class zApi_Files : public testing::Test {
protected:
  // Every test works below C:/data, and FolderEntries lists only this folder, so a temporary left
  // by a save shows up there as an extra entry.
  void SetUp() override { ASSERT_EQ(zDirectory_Create("C:/data"), zOK); }

  std::string Read(const std::string& platformPath) {
    std::ifstream in(drives.Native(platformPath), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // std::ofstream opens for output, so an existing file is truncated first and its old bytes
  // cannot survive into a check.
  void Write(const std::string& platformPath, const std::string& text) {
    std::ofstream(drives.Native(platformPath), std::ios::binary) << text;
  }
  // Directory order is unspecified, so the tests compare the result only with a single name or by
  // its count.
  std::vector<std::string> FolderEntries() {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(drives.Native("C:/data"))) names.push_back(entry.path().filename());
    return names;
  }

  zApiTest::TempDriveRoot drives;
};

// Makes writes beyond `bytes` fail (EFBIG) while it lives.
class FileSizeLimit {
public:
  // SIGXFSZ is ignored first, so a write past the limit fails with EFBIG instead of ending the
  // process. Only the soft limit is lowered, and the hard limit is kept, so the destructor may
  // raise the soft limit back.
  explicit FileSizeLimit(rlim_t bytes) {
    previousHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &previous_);
    rlimit limited = previous_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
  }
  // Restores in the reverse order of the constructor: the limit first, then the signal handler, so
  // SIGXFSZ stays ignored while the limit is still low.
  ~FileSizeLimit() {
    setrlimit(RLIMIT_FSIZE, &previous_);
    std::signal(SIGXFSZ, previousHandler_);
  }

private:
  rlimit previous_{};
  void (*previousHandler_)(int) = nullptr;
};

// Saving 3 bytes over 1000 bytes tests two things: the target must be replaced and not overwritten
// in place, and no temporary file may remain beside it.
TEST_F(zApi_Files, SaveReplacesTheWholeFileAndLeavesNoTemporary) {
  Write("C:/data/a.bin", std::string(1000, 'o'));
  ASSERT_EQ(zFile_Save("C:/data/a.bin", "new", 3), zOK);
  EXPECT_EQ(Read("C:/data/a.bin"), "new"); // no tail of the old content
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"a.bin"});

  // Null data with size zero is allowed. Null data with a nonzero size is refused (see the last
  // line). The size starts at 99 so that reading back 0 proves zFile_Size wrote it.
  ASSERT_EQ(zFile_Save("C:\\data\\empty.sot", nullptr, 0), zOK); // creates or empties
  z64u size = 99;
  ASSERT_EQ(zFile_Size("C:/data/empty.sot", &size), zOK);
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(zFile_Save("C:/data/x", nullptr, 5), zERROR_PARAMETER);
}

TEST_F(zApi_Files, SaveThatFailsMidWayKeepsTheOldFile) {
  Write("C:/data/a.bin", "old content");
  const std::string big(64 * 1024, 'n');
  zStatus status = zOK;
  {
    // 64 KiB against a 4096-byte limit makes the save fail part way through. The checks come after
    // the block ends, so the limit is already lifted when they write.
    FileSizeLimit limit(4096); // nothing else may write to a file meanwhile, test output included
    status = zFile_Save("C:/data/a.bin", big.data(), big.size());
  }
  EXPECT_EQ(status, zERROR_IO);
  // The old bytes and the single entry show that the save wrote somewhere other than the target
  // and removed that file when it failed.
  EXPECT_EQ(Read("C:/data/a.bin"), "old content");
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"a.bin"});
}

TEST_F(zApi_Files, SaveOntoAFolderFailsAndCleansUp) {
  ASSERT_EQ(zDirectory_Create("C:/data/folder"), zOK);
  // The folder must still be there and must have no partial file beside it.
  EXPECT_EQ(zFile_Save("C:/data/folder", "x", 1), zERROR_IO);
  EXPECT_TRUE(zDirectory_Exists("C:/data/folder"));
  EXPECT_EQ(FolderEntries(), std::vector<std::string>{"folder"});
}

TEST_F(zApi_Files, LoadReadsWholeFiles) {
  std::string content;
  // i * 7 runs through every byte value, zero included, so a load that stopped at a zero byte
  // would fail the comparison.
  for (int i = 0; i < 100000; ++i) content += static_cast<char>(i * 7);
  ASSERT_EQ(zFile_Save("C:/data/blob", content.data(), content.size()), zOK);
  zArray1 bytes = nullptr;
  ASSERT_EQ(zFile_Load("C:/data/blob", &bytes, nullptr), zOK);
  EXPECT_EQ(zArray1_ItemType(bytes), z8u_Type());
  ASSERT_EQ(zArray1_Count(bytes), content.size());
  EXPECT_EQ(std::string(static_cast<char*>(zArray1_Data(bytes)), content.size()), content);
  zObject_Destroy(bytes);

  // Files whose size is not known beforehand.
  ASSERT_EQ(zFile_Load("/proc/self/status", &bytes, nullptr), zOK);
  EXPECT_NE(std::string(static_cast<char*>(zArray1_Data(bytes)), zArray1_Count(bytes)).find("Pid:"),
            std::string::npos);
  zObject_Destroy(bytes);

  // The handle is set to a dummy value that is not null, so the check below proves that a failed
  // load writes nullptr to its output.
  bytes = reinterpret_cast<zArray1>(0x1);
  EXPECT_EQ(zFile_Load("C:/data/missing", &bytes, nullptr), zERROR_NOT_FOUND);
  EXPECT_EQ(bytes, nullptr);
}

// Sparse files of 4 GiB and more: sizes that need 64 bits, which a 32-bit target must still report,
// and that its size type cannot count, so loading them is refused at once instead of wrapping around
// (4 GiB - 1 once wrapped to an empty buffer that was doubled for ever).
TEST_F(zApi_Files, FilesOfFourGibibytesAndMore) {
  // 2^32 - 1 is the largest size that fits in 32 bits. 5 GiB is 5368709120, which needs more than
  // 32 bits. truncate makes each file sparse, so no data is written.
  for (const z64u fileSize : {(z64u(1) << 32) - 1, z64u(5) << 30}) {
    SCOPED_TRACE(fileSize);
    const std::string native = drives.Native("C:/data/big.bin");
    Write("C:/data/big.bin", "");
    ASSERT_EQ(::truncate(native.c_str(), static_cast<off_t>(fileSize)), 0);
    z64u size = 0;
    ASSERT_EQ(zFile_Size("C:/data/big.bin", &size), zOK);
    EXPECT_EQ(size, fileSize);
    // Where zSize's maximum is 2^32 - 1, both sizes reach it and the load must be refused. Where
    // zSize is 64 bits wide, this branch is skipped.
    if (fileSize >= std::numeric_limits<zSize>::max()) {
      zArray1 bytes = reinterpret_cast<zArray1>(0x1);
      EXPECT_EQ(zFile_Load("C:/data/big.bin", &bytes, nullptr), zERROR_MEMORY);
      EXPECT_EQ(bytes, nullptr);
    }
  }
}

TEST_F(zApi_Files, DeleteAnswersNotFoundForAMissingFile) {
  Write("C:/data/a.sot", "x");
  EXPECT_TRUE(zFile_Exists("C:/data/a.sot"));
  EXPECT_EQ(zFile_Delete("C:/data/a.sot"), zOK);
  EXPECT_FALSE(zFile_Exists("C:/data/a.sot"));
  EXPECT_EQ(zFile_Delete("C:/data/a.sot"), zERROR_NOT_FOUND);
  // zFile_Exists answers false for a folder, so it answers true only for files.
  EXPECT_EQ(zFile_Delete("C:/data"), zERROR_IO); // a folder is not a file
  EXPECT_FALSE(zFile_Exists("C:/data"));
  EXPECT_EQ(zFile_Delete(nullptr), zERROR_PARAMETER);
}

TEST_F(zApi_Files, CopyMoveAndSize) {
  Write("C:/data/a", "12345");
  ASSERT_EQ(zFile_Copy("C:/data/a", "C:/data/b"), zOK);
  EXPECT_EQ(Read("C:/data/b"), "12345");
  ASSERT_EQ(zFile_Move("C:/data/b", "C:/data/c"), zOK);
  EXPECT_FALSE(zFile_Exists("C:/data/b"));
  EXPECT_EQ(Read("C:/data/c"), "12345");
  z64u size = 0;
  ASSERT_EQ(zFile_Size("C:/data/c", &size), zOK);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(zFile_Copy("C:/data/missing", "C:/data/d"), zERROR_NOT_FOUND);
  EXPECT_EQ(zFile_Move("C:/data/missing", "C:/data/d"), zERROR_NOT_FOUND);
  EXPECT_EQ(zFile_Size("C:/data/missing", &size), zERROR_NOT_FOUND);
  // Only a and c are left: the move removed b, and the failed copy and move created no d.
  EXPECT_EQ(FolderEntries().size(), 2u);
}

TEST_F(zApi_Files, HandleModes) {
  zFile file = nullptr;
  // Close takes the handle's address and sets it to nullptr.
  ASSERT_EQ(zFile_Construct(&file, "C:/data/log", zFILE_MODE_WRITE, nullptr), zOK);
  ASSERT_EQ(zFile_Write(file, "abc", 3), zOK);
  ASSERT_EQ(zFile_Close(&file), zOK);
  EXPECT_EQ(file, nullptr);

  ASSERT_EQ(zFile_Construct(&file, "C:/data/log", zFILE_MODE_APPEND, nullptr), zOK);
  ASSERT_EQ(zFile_Write(file, "def", 3), zOK);
  ASSERT_EQ(zFile_Close(&file), zOK);
  EXPECT_EQ(Read("C:/data/log"), "abcdef");

  // Opening for WRITE empties an existing file, while APPEND keeps the existing bytes.
  ASSERT_EQ(zFile_Construct(&file, "C:/data/log", zFILE_MODE_WRITE, nullptr), zOK); // truncates
  ASSERT_EQ(zFile_Close(&file), zOK);
  EXPECT_EQ(Read("C:/data/log"), "");

  EXPECT_EQ(zFile_Construct(&file, "C:/data/log", 0, nullptr), zERROR_PARAMETER);
  // A failed construct leaves the handle null.
  EXPECT_EQ(zFile_Construct(&file, "C:/data/missing", zFILE_MODE_READ, nullptr), zERROR_NOT_FOUND);
  EXPECT_EQ(file, nullptr);
}

TEST_F(zApi_Files, CreateNewRefusesAnExistingFile) {
  Write("C:/data/taken", "keep");
  zFile file = nullptr;
  EXPECT_EQ(zFile_Construct(&file, "C:/data/taken", zFILE_MODE_CREATE_NEW, nullptr), zERROR_IO);
  EXPECT_EQ(file, nullptr);
  EXPECT_EQ(Read("C:/data/taken"), "keep");
  ASSERT_EQ(zFile_Construct(&file, "C:/data/fresh", zFILE_MODE_CREATE_NEW, nullptr), zOK);
  ASSERT_EQ(zFile_Write(file, "new", 3), zOK);
  ASSERT_EQ(zFile_Close(&file), zOK);
  EXPECT_EQ(Read("C:/data/fresh"), "new");
}

TEST_F(zApi_Files, ReadAnswersCountsAndRefusesWrongDirection) {
  Write("C:/data/r", "0123456789");
  zFile file = nullptr;
  ASSERT_EQ(zFile_Construct(&file, "C:/data/r", zFILE_MODE_READ, nullptr), zOK);
  char buffer[8];
  zSize read = 0;
  ASSERT_EQ(zFile_Read(file, buffer, 4, &read), zOK);
  EXPECT_EQ(read, 4u);
  EXPECT_EQ(std::string(buffer, 4), "0123");
  // A short read is not an error: the status is zOK and the count tells how many bytes came.
  ASSERT_EQ(zFile_Read(file, buffer, 8, &read), zOK); // only six are left
  EXPECT_EQ(read, 6u);
  EXPECT_EQ(zFile_Read(file, buffer, 1, nullptr), zERROR_FORMAT); // at the end, nobody to tell
  EXPECT_EQ(zFile_Write(file, "x", 1), zERROR_UNSUPPORTED);
  EXPECT_EQ(zFile_Close(&file), zOK);

  // A null handle gives zFAIL for Write, Read and Flush. Close accepts nullptr and an already
  // closed handle, so calling Close twice is allowed.
  EXPECT_EQ(zFile_Write(nullptr, "x", 1), zFAIL);
  EXPECT_EQ(zFile_Read(nullptr, buffer, 1, &read), zFAIL);
  EXPECT_EQ(zFile_Flush(nullptr), zFAIL);
  EXPECT_EQ(zFile_Close(nullptr), zOK);
  EXPECT_EQ(zFile_Close(&file), zOK);
}

TEST_F(zApi_Files, AFailedWriteMakesCloseFail) {
  // The failure shows only when the buffer reaches the device, i.e. at Close.
  zFile file = nullptr;
  // /dev/full opens and accepts writes, but every write that reaches it fails with ENOSPC. The 3
  // bytes stay in the buffer, so Write answers zOK.
  ASSERT_EQ(zFile_Construct(&file, "/dev/full", zFILE_MODE_WRITE, nullptr), zOK);
  EXPECT_EQ(zFile_Write(file, "abc", 3), zOK);
  EXPECT_EQ(zFile_Close(&file), zERROR_IO);
  EXPECT_EQ(file, nullptr);

  // A failure at a Flush whose status was ignored is still reported by Close.
  ASSERT_EQ(zFile_Construct(&file, "/dev/full", zFILE_MODE_WRITE, nullptr), zOK);
  EXPECT_EQ(zFile_Write(file, "abc", 3), zOK);
  EXPECT_EQ(zFile_Flush(file), zERROR_IO);
  // The failure sticks: after the failed flush, later writes fail too and Close reports it again.
  EXPECT_EQ(zFile_Write(file, "def", 3), zERROR_IO);
  EXPECT_EQ(zFile_Close(&file), zERROR_IO);
}

TEST_F(zApi_Files, LargeWritesBypassTheBufferInOrder) {
  zFile file = nullptr;
  ASSERT_EQ(zFile_Construct(&file, "C:/data/big", zFILE_MODE_WRITE, nullptr), zOK);
  const std::string big(200 * 1024, 'b');
  ASSERT_EQ(zFile_Write(file, "head", 4), zOK);
  ASSERT_EQ(zFile_Write(file, big.data(), big.size()), zOK);
  ASSERT_EQ(zFile_Write(file, "tail", 4), zOK);
  ASSERT_EQ(zFile_Close(&file), zOK);
  // The 4-byte head stays buffered. The result would come out in the wrong order if the large
  // write reached the file before the head was flushed.
  EXPECT_EQ(Read("C:/data/big"), "head" + big + "tail");
}

} // namespace

// Windows: drive paths name real drives, so what a test makes on drive C: is removed afterwards rather
// than redirected below a temporary folder.
#include <zApiTest/TempDriveRoot.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <windows.h>
#include <zApi/zPath.h>

namespace zApiTest {

namespace fs = std::filesystem;

namespace {

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

} // namespace

TempDriveRoot::TempDriveRoot() {
  // Drive C: is one for all processes: test programs that ctest runs at once wait for their turn.
  const HANDLE lock = CreateMutexW(nullptr, FALSE, L"Local\\ZykTestDriveRoot");
  if (!lock) throw std::runtime_error("cannot create the drive root lock");
  // Released and closed with the object, or when the constructor fails (not owned: ReleaseMutex fails).
  turn_ = std::shared_ptr<void>(lock, [](void* handle) {
    ReleaseMutex(handle);
    CloseHandle(handle);
  });
  const DWORD waited = WaitForSingleObject(lock, INFINITE); // abandoned by a killed test: ours now
  if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) throw std::runtime_error("cannot take the drive root lock");
  std::error_code error;
  const fs::path temp = fs::temp_directory_path(error);
  if (error) throw std::runtime_error("no temporary folder: " + error.message());
  std::random_device random;
  for (int attempt = 0; attempt < 100 && root_.empty(); ++attempt) {
    const fs::path candidate = temp / ("zapi-drives-" + std::to_string(random()));
    if (fs::create_directory(candidate, error)) root_ = candidate.generic_string();
  }
  if (root_.empty()) throw std::runtime_error("cannot create a temporary folder in " + temp.string());
  for (const auto& entry : fs::directory_iterator("C:/", error)) existing_.insert(Upper(entry.path().generic_string()));
}

TempDriveRoot::~TempDriveRoot() {
  std::error_code ignored;
  // What the test made on the drive: the top folders and files of C: that were not there before.
  std::vector<fs::path> made;
  for (const auto& entry : fs::directory_iterator("C:/", ignored)) {
    if (!existing_.contains(Upper(entry.path().generic_string()))) made.push_back(entry.path());
  }
  for (const fs::path& path : made) fs::remove_all(path, ignored);
  fs::remove_all(root_, ignored);
  turn_.reset(); // the next test's turn once everything is gone
}

std::string TempDriveRoot::Native(const std::string& platformPath) const {
  std::vector<char> out(root_.size() + platformPath.size() + 16);
  if (zPath_ToNative(platformPath.c_str(), out.data(), out.size()) != zOK)
    throw std::runtime_error("cannot map " + platformPath);
  return out.data();
}

} // namespace zApiTest

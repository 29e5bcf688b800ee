// Windows: drive paths name real drives, so what a test makes on drive C: is removed afterwards rather
// than redirected below a temporary folder.
#include <zApiTest/TempDriveRoot.h>

#include <filesystem>
#include <set>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <windows.h>
#include <process/ProgramRun.h>
#include <zApi/zPath.h>
#include <zApi/zSystemPath.h>

namespace zApiTest {

namespace fs = std::filesystem;

namespace {

// A path as UTF-8 text with '/' separators, its ASCII letters upper case: the narrow text of a path
// (generic_string()) is in a code page that cannot hold every name on the drive.
std::string Upper(const fs::path& path) {
  const std::u8string generic = path.generic_u8string();
  std::string text(generic.begin(), generic.end());
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Everything on drive C: but the system's own folders, where no test writes; `made` (when given) gets
// the topmost entries that `before` lacks, without descending into them.
void ListDrive(std::set<std::string>& seen, const std::set<std::string>* before, std::vector<fs::path>* made) {
  static const std::set<std::string> system = {"C:/WINDOWS", "C:/USERS", "C:/PROGRAMDATA", "C:/PROGRAM FILES",
                                               "C:/PROGRAM FILES (X86)"};
  std::error_code error;
  fs::recursive_directory_iterator it("C:/", fs::directory_options::skip_permission_denied, error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::string name = Upper(it->path());
    if (system.contains(name)) {
      it.disable_recursion_pending();
      continue;
    }
    if (before && !before->contains(name)) {
      made->push_back(it->path());
      it.disable_recursion_pending();
      continue;
    }
    seen.insert(name);
  }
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
  const std::u8string root = ZykTest::MakeTempFolder("zapi-drives").generic_u8string();
  root_.assign(root.begin(), root.end());
  ListDrive(existing_, nullptr, nullptr);
}

TempDriveRoot::~TempDriveRoot() {
  std::error_code ignored;
  // What the test made on the drive, at any depth: files a test leaves in a folder that was there
  // before would show in the next test's listings.
  std::set<std::string> still;
  std::vector<fs::path> made;
  ListDrive(still, &existing_, &made);
  for (const fs::path& path : made) fs::remove_all(path, ignored);
  fs::remove_all(zApi::SystemPath(root_), ignored);
  turn_.reset(); // the next test's turn once everything is gone
}

std::string TempDriveRoot::Native(const std::string& platformPath) const {
  std::vector<char> out(root_.size() + platformPath.size() + 16);
  if (zPath_ToNative(platformPath.c_str(), out.data(), out.size()) != zOK)
    throw std::runtime_error("cannot map " + platformPath);
  return out.data();
}

} // namespace zApiTest

// Windows: drive paths name real drives, so the test's drive folders are tracked and removed rather than
// redirected below a temporary folder.
#include <zApiTest/TempDriveRoot.h>

#include <filesystem>
#include <random>
#include <stdexcept>
#include <system_error>
#include <vector>

#include <zApi/zPath.h>

namespace zApiTest {

namespace fs = std::filesystem;

namespace {

// "C:/TlTools" for "C:/TlTools/ProfileSort/a.sot"; "" for a path that is not below drive C:'s root (the
// tests' drive; another drive is never cleaned).
std::string TopFolder(const std::string& path) {
  if (path.size() < 4 || (path[0] != 'C' && path[0] != 'c') || path[1] != ':' || path[2] != '/') return {};
  const std::size_t end = path.find('/', 3);
  return path.substr(0, end);
}

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

} // namespace

TempDriveRoot::TempDriveRoot() {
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
  for (const std::string& top : named_) {
    if (!existing_.contains(Upper(top))) fs::remove_all(fs::path(std::u8string(top.begin(), top.end())), ignored);
  }
  fs::remove_all(root_, ignored);
}

std::string TempDriveRoot::Native(const std::string& platformPath) const {
  std::vector<char> out(root_.size() + platformPath.size() + 16);
  if (zPath_ToNative(platformPath.c_str(), out.data(), out.size()) != zOK)
    throw std::runtime_error("cannot map " + platformPath);
  if (std::string top = TopFolder(out.data()); !top.empty()) named_.insert(top);
  return out.data();
}

} // namespace zApiTest

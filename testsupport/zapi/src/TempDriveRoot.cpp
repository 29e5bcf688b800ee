#include <zApiTest/TempDriveRoot.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include <process/ProgramRun.h>
#include <zApi/zPath.h>
#include <zApi/zSystemPath.h>

namespace zApiTest {

TempDriveRoot::TempDriveRoot() {
  root_ = zApi::PathText(ZykTest::MakeTempFolder("zapi-drives"));
  if (const char* old = std::getenv("ZAPI_DRIVE_ROOT")) previous_ = old;
  setenv("ZAPI_DRIVE_ROOT", root_.c_str(), 1);
}

TempDriveRoot::~TempDriveRoot() {
  if (previous_) setenv("ZAPI_DRIVE_ROOT", previous_->c_str(), 1);
  else unsetenv("ZAPI_DRIVE_ROOT");
  std::error_code ignored;
  std::filesystem::remove_all(root_, ignored);
}

std::string TempDriveRoot::Native(const std::string& platformPath) const {
  std::vector<char> out(root_.size() + platformPath.size() + 16);
  if (zPath_ToNative(platformPath.c_str(), out.data(), out.size()) != zOK)
    throw std::runtime_error("cannot map " + platformPath);
  return out.data();
}

} // namespace zApiTest

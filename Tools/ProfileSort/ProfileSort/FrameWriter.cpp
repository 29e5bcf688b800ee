#include "FrameWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <NdZykHelper/NdText.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>
#include <zApi/zTimer.h>

#include "ProfileMessage.h"
#include <SotCodec/SotCodec.h>

namespace Nd::Tools {

namespace {

constexpr size_t kPathCapacity = 256; // 255 characters and the terminating zero
constexpr size_t kNativeCapacity = 4096;
constexpr int kMaxNameAttempts = 1000;
constexpr const char* kLogOrigin = "Profile Sort";
constexpr const char* kEnding = ".sot";

std::string WithoutEnding(const std::string& path) {
  const size_t ending = std::strlen(kEnding);
  if (path.size() >= ending && path.compare(path.size() - ending, ending, kEnding) == 0)
    return path.substr(0, path.size() - ending);
  return path;
}

// A catalogue text with one "%s", filled without handing the text to printf: a translation is data.
std::string FillIn(const char* pattern, const std::string& value) {
  std::string out;
  bool filled = false;
  for (const char* p = pattern ? pattern : ""; *p; ++p) {
    if (p[0] == '%' && p[1] == '%') {
      out += '%';
      ++p;
    } else if (p[0] == '%' && p[1] == 's' && !filled) {
      out += value;
      filled = true;
      ++p;
    } else {
      out += *p;
    }
  }
  return out;
}

void Log(uint64_t level, const char* origin, const std::string& text) {
  const zStatus status = Tl::Logging::Tl_Log(__LINE__, __FILE__, level, kLogOrigin, "%s", text.c_str());
  if (status != zOK) TL_THROW(status, origin);
}

// Moves a file without ever replacing another one; answers errno on failure, 0 on success.
int MoveNoReplace(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL && errno != ENOSYS) return errno;
  // File systems without the flag: a hard link fails just the same when the target exists.
  if (::link(from, to) != 0) return errno;
  if (::unlink(from) != 0) return errno;
  return 0;
}

std::string Native(const std::string& path, const char* origin) {
  char native[kNativeCapacity];
  TL_CHECK(zPath_ToNative(path.c_str(), native, sizeof native), origin);
  return native;
}

} // namespace

FrameWriter::~FrameWriter() = default;

void FrameWriter::CreateFolder(int32_t& runningMode, const char* folder) {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::CreateFolder";
  if (runningMode != 1) return;
  const std::string shown = folder ? folder : "";
  const char* refusal = nullptr;
  if (!folder || !zPath_IsAbsolute(folder)) refusal = "%s is an invalid folder path";
  else if (!zDirectory_Exists(folder) && zDirectory_Create(folder) != zOK) refusal = "Fail to create folder path %s";
  if (!refusal) return;
  Log(Tl::Logging::LevelUserInfo, kOrigin, FillIn(refusal, shown));
  runningMode = 0;
}

void FrameWriter::CreateNewFile(const char* folder, uint64_t surfaceRows, uint8_t messagesPerFrame) {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::CreateNewFile";
  // The previous file, if any, keeps its unfinished name.
  CloseChecked(kOrigin);
  path_.clear();
  char base[kPathCapacity];
  TL_CHECK(zPath_Combine(folder, "ProfileSort_Part.sot", base, sizeof base), kOrigin);
  path_ = base;
  AddDateTimeAsSuffix();
  startTime_ = zTimer_Now();
  WriteFileHeader(Sot::kFormatVersion, surfaceRows, messagesPerFrame);
}

void FrameWriter::AddDateTimeAsSuffix() {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::AddDateTimeAsSuffix";
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  char stamp[32];
  if (!localtime_r(&now, &local) || std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local) == 0)
    TL_THROW(zFAIL, kOrigin);
  char named[kPathCapacity];
  TL_CHECK(zStrPrintf(named, sizeof named, "%s-%s.%s", WithoutEnding(path_).c_str(), stamp, "sot"), kOrigin);
  path_ = named;
}

void FrameWriter::WriteFileHeader(uint8_t version, uint64_t surfaceRows, uint8_t messagesPerFrame) {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::WriteFileHeader";
  // Names are made to the second: a second recording within it gets a counter instead of the
  // earlier recording's file.
  const std::string stem = WithoutEnding(path_);
  std::string candidate = path_;
  path_.clear();
  for (int attempt = 1;; ++attempt) {
    if (attempt > 1) {
      char numbered[kPathCapacity];
      TL_CHECK(zStrPrintf(numbered, sizeof numbered, "%s_%d.sot", stem.c_str(), attempt), kOrigin);
      candidate = numbered;
    }
    zFile opened = nullptr;
    const zStatus status = zFile_Construct(&opened, candidate.c_str(), zFILE_MODE_CREATE_NEW, nullptr);
    if (status == zOK) {
      file_.reset(opened);
      break;
    }
    if (status == zERROR_IO && attempt < kMaxNameAttempts && zFile_Exists(candidate.c_str())) continue;
    TL_THROW(status, kOrigin);
  }
  path_ = candidate;
  buffer_.clear();
  Sot::AppendHeader(buffer_, version, messagesPerFrame, surfaceRows);
  TL_CHECK(zFile_Write(file_.get(), buffer_.data(), buffer_.size()), kOrigin);
}

void FrameWriter::Write(std::span<const Tl::Object> frame) {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::Write";
  if (!file_) TL_THROW(zFAIL, kOrigin);
  buffer_.clear();
  for (const Tl::Object& message : frame) Sot::AppendRecord(buffer_, ReadProfileRecord(message.Get(), kOrigin));
  TL_CHECK(zFile_Write(file_.get(), buffer_.data(), buffer_.size()), kOrigin);
}

std::string FrameWriter::FinishedName(const std::string& path, double elapsedMs, int attempt) {
  char named[kPathCapacity];
  const std::string stem = WithoutEnding(path);
  const zStatus status = attempt <= 1
                             ? zStrPrintf(named, sizeof named, "%s-%.4fms.%s", stem.c_str(), elapsedMs, "sot")
                             : zStrPrintf(named, sizeof named, "%s-%.4fms_%d.%s", stem.c_str(), elapsedMs, attempt, "sot");
  return status == zOK ? named : std::string();
}

void FrameWriter::Finish() {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::Finish";
  if (!file_) return;
  // A failed close leaves the path known, so that Remove can still discard the file.
  CloseChecked(kOrigin);
  const uint64_t now = zTimer_Now();
  const double elapsedMs = now >= startTime_ ? static_cast<double>(now - startTime_) / 1000.0 : 0.0;
  const std::string written = std::move(path_);
  path_.clear();
  // The final name never replaces another file: a taken name gets a counter.
  std::string finished;
  int error = ENAMETOOLONG;
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    finished = FinishedName(written, elapsedMs, attempt);
    if (finished.empty()) {
      error = ENAMETOOLONG;
      break;
    }
    error = MoveNoReplace(Native(written, kOrigin).c_str(), Native(finished, kOrigin).c_str());
    if (error != EEXIST) break;
  }
  if (error == 0) {
    Log(Tl::Logging::LevelUserInfo, kOrigin,
        FillIn(NdText("sensor", "File has been saved to %s."), finished));
    return;
  }
  Log(Tl::Logging::LevelUserWarning, kOrigin,
      "The recording could not be given its final name (" + std::string(std::strerror(error)) +
          "); it has been saved to " + written + ".");
}

void FrameWriter::Remove() {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::Remove";
  if (file_) {
    // The contents are discarded, so a failing close changes nothing.
    zFile open = file_.release();
    zFile_Close(&open);
  }
  if (path_.empty()) return;
  const std::string unfinished = std::move(path_);
  path_.clear();
  if (zFile_Exists(unfinished.c_str())) TL_CHECK(zFile_Delete(unfinished.c_str()), kOrigin);
}

void FrameWriter::CloseChecked(const char* origin) {
  if (!file_) return;
  zFile open = file_.release();
  TL_CHECK(zFile_Close(&open), origin);
}

} // namespace Nd::Tools

/*
 * Writes a recording of profile frames to a .sot file and names it when it ends. CreateNewFile
 * first keeps any recording still pending under its date-time name, then builds a date-stamped
 * path in the folder. WriteFileHeader opens the file, under a numbered name if that path is taken,
 * and writes the header. Write appends one record per message of a frame through the shared
 * buffer_. Finish commits the file under a name that carries the elapsed milliseconds, falling
 * back to the date-time name, and Remove discards it.
 */
#include "FrameWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <NdZykHelper/NdText.h>
#include <zApi/zFile.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>
#include <zApi/zTimer.h>

#include "ProfileMessage.h"
#include <SotCodec/SotCodec.h>

namespace Nd::Tools {

namespace {

// Every .sot path below is built in a buffer of this size.
constexpr size_t kPathCapacity = 256; // 255 characters and the terminating zero
constexpr size_t kNativeCapacity = 4096;
// Bounds the numbered names tried: suffixes _2 up to _1000 in WriteFileHeader, and at most 1000
// commit attempts in Finish and PublishUnderDateTimeName.
constexpr int kMaxNameAttempts = 1000;
constexpr const char* kLogOrigin = "Profile Sort";
constexpr const char* kEnding = ".sot";

// Drops one trailing ".sot" so a suffix can go before it: "a/b.sot" gives "a/b", while "a/b.SOT"
// comes back unchanged, because the comparison is case-sensitive.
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
  // Only the first %s takes the value; %% becomes one %, a later %s is copied as text, and a null
  // pattern gives an empty string.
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
  // The text is passed through "%s", so any % in it is printed as is; a failing log call throws
  // with the caller's origin.
  const zStatus status = Tl::Logging::Tl_Log(__LINE__, __FILE__, level, kLogOrigin, "%s", text.c_str());
  if (status != zOK) TL_THROW(status, origin);
}

// "<what> <path>: <reason>" for a failed file operation of the recording.
std::string Reason(const char* what, const std::string& path, int error) {
  // An error number of 0 is reported as EIO, so the message has a reason.
  return std::string(what) + " " + path + ": " + std::strerror(error != 0 ? error : EIO);
}

std::string Native(const std::string& path, const char* origin) {
  char native[kNativeCapacity];
  // TL_CHECK throws with the caller's origin when the conversion fails.
  TL_CHECK(zPath_ToNative(path.c_str(), native, sizeof native), origin);
  return native;
}

} // namespace

FrameWriter::~FrameWriter() = default; // the whole-file writer abandons what was not published

void FrameWriter::CreateFolder(int32_t& runningMode, const char* folder) {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::CreateFolder";
  // Only running mode 1 records; a folder that is null, relative or cannot be created is reported
  // to the user and sets the caller's runningMode to 0.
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
  // A recording never finished nor removed is kept under its date-time name.
  if (file_.IsPending()) {
    zStatus status = zOK;
    // With no date-time name taken, the file's error is read before Discard, and the path is
    // emptied before throwing.
    if (PublishUnderDateTimeName(status).empty()) {
      const std::string unfinished = std::move(path_);
      path_.clear();
      const int error = file_.Error();
      file_.Discard();
      TL_THROW_TEXT(status, kOrigin, Reason("cannot save", unfinished, error));
    }
  }
  path_.clear();
  char base[kPathCapacity];
  // The date-time suffix follows, e.g. "<folder>/ProfileSort_Part-<Y-m-d-H-M-S>.sot".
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
  // A failing localtime_r or strftime throws zFAIL rather than leaving a name without a stamp.
  if (!localtime_r(&now, &local) || std::strftime(stamp, sizeof stamp, "%Y-%m-%d-%H-%M-%S", &local) == 0)
    TL_THROW(zFAIL, kOrigin);
  char named[kPathCapacity];
  // WithoutEnding strips .sot so the stamp goes before it, and the format puts it back.
  TL_CHECK(zStrPrintf(named, sizeof named, "%s-%s.%s", WithoutEnding(path_).c_str(), stamp, "sot"), kOrigin);
  path_ = named;
}

void FrameWriter::WriteFileHeader(uint8_t version, uint64_t surfaceRows, uint8_t messagesPerFrame) {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::WriteFileHeader";
  // Names are made to the second: a second recording within it gets a counter instead of the
  // earlier recording's name. Publishing never replaces a file either way.
  const std::string stem = WithoutEnding(path_);
  std::string candidate = path_;
  path_.clear();
  // While the name exists, _2 up to _1000 are tried; once they are used up the loop stops at _1000
  // and that name is opened.
  for (int attempt = 2; zFile_Exists(candidate.c_str()) && attempt <= kMaxNameAttempts; ++attempt) {
    char numbered[kPathCapacity];
    TL_CHECK(zStrPrintf(numbered, sizeof numbered, "%s_%d.sot", stem.c_str(), attempt), kOrigin);
    candidate = numbered;
  }
  const std::string native = Native(candidate, kOrigin);
  if (const zStatus status = file_.Open(native); status != zOK)
    TL_THROW_TEXT(status, kOrigin, Reason("cannot create", candidate, file_.Error()));
  // path_ stays empty until Open succeeds, so a failed open leaves no path behind.
  path_ = candidate;
  buffer_.clear();
  // The header goes through buffer_ and Append, the same route as each frame.
  Sot::AppendHeader(buffer_, version, messagesPerFrame, surfaceRows);
  Append(kOrigin);
}

void FrameWriter::Write(std::span<const Tl::Object> frame) {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::Write";
  // A frame needs a file opened by CreateNewFile; otherwise zFAIL is thrown before anything is
  // buffered.
  if (!file_.IsOpen()) TL_THROW(zFAIL, kOrigin);
  buffer_.clear();
  // All messages of the frame are encoded into buffer_ first, so the frame reaches the file in one
  // write.
  for (const Tl::Object& message : frame) Sot::AppendRecord(buffer_, ReadProfileRecord(message.Get(), kOrigin));
  Append(kOrigin);
}

void FrameWriter::Append(const char* origin) {
  const zStatus status = file_.Write(buffer_.data(), buffer_.size());
  if (status != zOK) TL_THROW_TEXT(status, origin, Reason("cannot write", path_, file_.Error()));
}

std::string FrameWriter::FinishedName(const std::string& path, double elapsedMs, int attempt) {
  char named[kPathCapacity];
  const std::string stem = WithoutEnding(path);
  // For 12.34567 ms, attempt 1 gives "<stem>-12.3457ms.sot" and attempt 2 gives
  // "<stem>-12.3457ms_2.sot"; a failed format gives an empty name, which Finish treats as too
  // long.
  const zStatus status = attempt <= 1
                             ? zStrPrintf(named, sizeof named, "%s-%.4fms.%s", stem.c_str(), elapsedMs, "sot")
                             : zStrPrintf(named, sizeof named, "%s-%.4fms_%d.%s", stem.c_str(), elapsedMs, attempt, "sot");
  return status == zOK ? named : std::string();
}

std::string FrameWriter::PublishUnderDateTimeName(zStatus& status) {
  // Starts as zERROR_IO, so a loop left by a failed format or conversion before any commit reports
  // an I/O failure.
  status = zERROR_IO;
  const std::string stem = WithoutEnding(path_);
  for (int attempt = 1; attempt <= kMaxNameAttempts; ++attempt) {
    char numbered[kPathCapacity];
    if (attempt > 1 && zStrPrintf(numbered, sizeof numbered, "%s_%d.sot", stem.c_str(), attempt) != zOK) break;
    const std::string name = attempt > 1 ? std::string(numbered) : path_;
    char native[kNativeCapacity];
    if (zPath_ToNative(name.c_str(), native, sizeof native) != zOK) break;
    status = file_.CommitAs(native, false);
    if (status == zOK) return name;
    // Only a taken name (EEXIST), with the file still pending, moves on to the next number; any
    // other failure ends the search with an empty result.
    if (file_.Error() != EEXIST || !file_.IsPending()) break;
  }
  return {};
}

void FrameWriter::Finish() {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::Finish";
  if (!file_.IsPending()) return;
  const uint64_t now = zTimer_Now();
  // The timer difference divided by 1000 gives elapsedMs; a now earlier than startTime_ gives 0
  // instead of a wrapped unsigned value.
  const double elapsedMs = now >= startTime_ ? static_cast<double>(now - startTime_) / 1000.0 : 0.0;
  // The final name never replaces another file: a taken name gets a counter.
  std::string finished;
  // ENAMETOOLONG stands for a final name that could not be formatted or converted to native form.
  int error = ENAMETOOLONG;
  zStatus status = zERROR_IO;
  for (int attempt = 1; attempt <= kMaxNameAttempts && file_.IsPending(); ++attempt) {
    finished = FinishedName(path_, elapsedMs, attempt);
    if (finished.empty()) {
      error = ENAMETOOLONG;
      break;
    }
    char native[kNativeCapacity];
    if (zPath_ToNative(finished.c_str(), native, sizeof native) != zOK) {
      error = ENAMETOOLONG;
      break;
    }
    status = file_.CommitAs(native, false);
    error = status == zOK ? 0 : file_.Error();
    // Only EEXIST tries the next counter; success or any other error stops the loop.
    if (error != EEXIST) break;
  }
  const std::string written = std::move(path_);
  path_.clear();
  if (error == 0) {
    Log(Tl::Logging::LevelUserInfo, kOrigin,
        FillIn(NdText("sensor", "File has been saved to %s."), finished));
    return;
  }
  // Without its final name the recording is kept under its date-time name; only bytes that never
  // reached the disk are lost.
  path_ = written;
  const std::string kept = file_.IsPending() ? PublishUnderDateTimeName(status) : std::string();
  path_.clear();
  if (kept.empty()) {
    // The file's own error is preferred over the one left by the final-name attempts.
    const int lost = file_.Error() != 0 ? file_.Error() : error;
    file_.Discard();
    TL_THROW_TEXT(status, kOrigin, Reason("cannot save", written, lost));
  }
  Log(Tl::Logging::LevelUserWarning, kOrigin,
      "The recording could not be given its final name (" + std::string(std::strerror(error)) +
          "); it has been saved to " + kept + ".");
}

void FrameWriter::Remove() {
  constexpr const char* kOrigin = "Nd::Tools::FrameWriter::Remove";
  if (!file_.IsPending()) return;
  // The path is taken out before Discard, so a failure can still name the recording.
  const std::string unfinished = std::move(path_);
  path_.clear();
  // The recording is gone either way; a failing close or removal is still the platform's fault to report.
  if (const zStatus status = file_.Discard(); status != zOK)
    TL_THROW_TEXT(status, kOrigin, Reason("cannot close or remove the recording", unfinished, file_.Error()));
}

} // namespace Nd::Tools

// The raw-profile recorder: one sot file per surface. A recording is named with the local date and
// time and streamed, frame by frame, into a hidden temporary file beside it (zApi's whole-file
// writer: removed on SIGINT, SIGTERM and SIGHUP, synced before it is published). Finishing the
// surface publishes it under its final name (with the recording's duration); a removed or abandoned
// recording leaves no file.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <zApi/zWholeFile.h>

namespace Nd::Tools {

class FrameWriter {
public:
  FrameWriter() = default;
  ~FrameWriter(); // an unfinished recording is abandoned: no file remains
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // With `runningMode` 1 ("Save All Profiles"): checks that `folder` is absolute and exists or can be
  // made. When it cannot be used, logs why and sets `runningMode` to 0 ("Fastest").
  void CreateFolder(int32_t& runningMode, const char* folder);
  // Publishes an unfinished recording under its date-time name, names a new one in `folder` and
  // writes its header.
  void CreateNewFile(const char* folder, uint64_t surfaceRows, uint8_t messagesPerFrame);
  // Appends one record per raw profile message of the frame.
  void Write(std::span<const Tl::Object> frame);
  // Closes the file, gives it its final name and logs where it is. Nothing without an open file.
  void Finish();
  // Deletes the recording this writer opened and has not finished; nothing otherwise. A close that
  // fails is reported (thrown) once the recording is gone.
  void Remove();

  bool IsOpen() const noexcept { return file_.IsPending(); }
  // The name the unfinished recording is published under if its final name cannot be given, ""
  // when there is none.
  const std::string& Path() const noexcept { return path_; }

  // "<path without its ending>-<elapsed ms, 4 decimals>ms.sot", from the second attempt on with
  // "_<attempt>" before the ending; "" when that exceeds 255 characters.
  static std::string FinishedName(const std::string& path, double elapsedMs, int attempt = 1);

private:
  void AddDateTimeAsSuffix();
  void WriteFileHeader(uint8_t version, uint64_t surfaceRows, uint8_t messagesPerFrame);
  // Publishes the recording under `path_`, or with a counter when that name is taken; answers the
  // name given, "" when none could be (`status` and the file's Error() say why).
  std::string PublishUnderDateTimeName(zStatus& status);
  void Append(const char* origin);

  uint64_t startTime_ = 0; // platform timer when the file was named
  std::string path_;       // the date-time name of the unfinished recording
  zApi::WholeFile file_;
  std::vector<uint8_t> buffer_; // bytes of one frame, reused
};

} // namespace Nd::Tools

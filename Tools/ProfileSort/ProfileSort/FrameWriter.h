// The raw-profile recorder: one sot file per surface. A file is created under a name with the local
// date and time, receives every frame, and gets its final name (with the recording's duration) when
// the surface is finished.
#pragma once
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <zApi/zFile.h>

namespace Nd::Tools {

class FrameWriter {
public:
  FrameWriter() = default;
  ~FrameWriter(); // closes an open file, which keeps its unfinished name
  FrameWriter(const FrameWriter&) = delete;
  FrameWriter& operator=(const FrameWriter&) = delete;

  // With `runningMode` 1 ("Save All Profiles"): checks that `folder` is absolute and exists or can be
  // made. When it cannot be used, logs why and sets `runningMode` to 0 ("Fastest").
  void CreateFolder(int32_t& runningMode, const char* folder);
  // Closes the current file, names a new one in `folder` and writes its header.
  void CreateNewFile(const char* folder, uint64_t surfaceRows, uint8_t messagesPerFrame);
  // Appends one record per raw profile message of the frame.
  void Write(std::span<const Tl::Object> frame);
  // Closes the file, gives it its final name and logs where it is. Nothing without an open file.
  void Finish();
  // Closes and deletes the file this writer opened and has not finished; nothing otherwise.
  void Remove();

  bool IsOpen() const noexcept { return file_ != nullptr; }
  // The path of the unfinished file, "" when there is none.
  const std::string& Path() const noexcept { return path_; }

  // "<path without its ending>-<elapsed ms, 4 decimals>ms.sot", from the second attempt on with
  // "_<attempt>" before the ending; "" when that exceeds 255 characters.
  static std::string FinishedName(const std::string& path, double elapsedMs, int attempt = 1);

private:
  struct FileCloser {
    void operator()(zFile file) const noexcept { zFile_Close(&file); }
  };
  using FilePtr = std::unique_ptr<std::remove_pointer_t<zFile>, FileCloser>;

  void AddDateTimeAsSuffix();
  void WriteFileHeader(uint8_t version, uint64_t surfaceRows, uint8_t messagesPerFrame);
  void CloseChecked(const char* origin);

  uint64_t startTime_ = 0; // platform timer when the file was named
  std::string path_;       // the unfinished file this writer opened
  FilePtr file_;
  std::vector<uint8_t> buffer_; // bytes of one frame, reused
};

} // namespace Nd::Tools

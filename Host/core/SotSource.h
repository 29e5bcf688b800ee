// Sot recordings of raw profiles: a 10-byte header (u8 format version 3, u8 messages per frame, u64
// surface rows), then per message: u64 time, i64 encoder, f64 offset X, scale X, offset Z, scale Z,
// u64 point count N, N points (i16 x, i16 z), u64 intensity count (N or 0), the N u8 intensities when
// present; little-endian throughout. Frames are read one at a time, so a damaged file still gives the
// frames before the damage.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <Tl/Object.h>
#include <zApi/zDefs.h>

namespace TlPryx {

class SotReader {
public:
  // Opens the file and checks its header; HostError naming the byte offset when it is no sot file.
  explicit SotReader(std::filesystem::path file);

  uint8_t MessagesPerFrame() const { return messagesPerFrame_; }
  uint64_t SurfaceRows() const { return surfaceRows_; }

  // Replaces `messages` with the next frame's raw profile messages (as many as the header says);
  // false at the end of the file. A truncated or malformed frame is a HostError naming the byte offset.
  bool Next(std::vector<Tl::Object>& messages, zAlloc alloc);

private:
  [[noreturn]] void Fail(uint64_t offset, const std::string& what) const;
  // Fails naming the offset of `what` unless `size` more bytes are left in the file.
  void Require(uint64_t size, const std::string& what) const;
  // Reads `size` bytes to `target` or fails naming the offset of `what`.
  void Read(void* target, uint64_t size, const std::string& what);
  // The same into buffer_, which keeps its storage from record to record.
  void ReadToBuffer(uint64_t size, const std::string& what);
  Tl::Object ReadMessage(size_t index, zAlloc alloc);

  std::filesystem::path file_;
  std::ifstream in_;
  uint64_t size_ = 0;   // bytes in the file
  uint64_t offset_ = 0; // of the next byte to read
  uint64_t frame_ = 0;  // frames read so far
  uint8_t messagesPerFrame_ = 0;
  uint64_t surfaceRows_ = 0;
  std::vector<uint8_t> buffer_;
};

} // namespace TlPryx

// Sot recordings of raw profiles (the byte form: SotCodec/SotCodec.h), replayed frame by frame as
// profile messages, so that a damaged file still gives the frames before the damage. The file is read
// in large blocks, and a message that nobody but the caller holds any more is refilled in place: a
// replay reads at the speed of memory, not of system calls and the heap.
#pragma once
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <SotCodec/SotCodec.h>
#include <Tl/Object.h>
#include <zApi/zDefs.h>

namespace TlPryx {

class SotReader {
public:
  // Opens the file and checks its header; HostError naming the byte offset when it is no sot file.
  explicit SotReader(std::filesystem::path file);
  SotReader(const SotReader&) = delete; // the codec's reader holds on to in_
  SotReader& operator=(const SotReader&) = delete;

  uint8_t MessagesPerFrame() const { return header_.messagesPerFrame; }
  uint64_t SurfaceRows() const { return header_.surfaceRows; }

  // Replaces `messages` with the next frame's raw profile messages (as many as the header says),
  // refilling those of `messages` that only it holds; false (and `messages` empty) at the end of the
  // file. A truncated or malformed frame is a HostError naming the byte offset.
  bool Next(std::vector<Tl::Object>& messages, zAlloc alloc);
  // The share of the file's bytes read so far.
  double ShareRead() const;

private:
  [[noreturn]] void Fail(const std::string& what) const;
  void OpenFrames();
  void Fill(Tl::Object& msg, const Nd::Tools::Sot::RecordData& record, zAlloc alloc) const;

  std::filesystem::path file_;
  std::unique_ptr<char[]> buffer_; // the stream's: set before it opens the file; left unfilled
  std::ifstream in_;
  uint64_t size_ = 0;
  Nd::Tools::Sot::Header header_;
  uint64_t consumed_ = 0; // bytes of the frames read so far, with the header
  std::optional<Nd::Tools::Sot::Reader> reader_;
  std::vector<Nd::Tools::Sot::RecordData> records_; // storage kept from frame to frame
  uint64_t frame_ = 0;                                // frames read so far
};

} // namespace TlPryx

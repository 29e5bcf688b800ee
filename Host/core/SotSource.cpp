// {"kind": "sot", "file": "rec.sot"}: a recording of raw profiles, one input set per recorded frame.
#include "SotSource.h"

#include <bit>
#include <system_error>

#include <TlVision/TlVision.h>

#include "HostError.h"
#include "InputSource.h"

namespace TlPryx {
namespace {

constexpr uint8_t kFormatVersion = 3;
constexpr uint64_t kHeaderSize = 10;
constexpr uint64_t kRecordFixedSize = 7 * 8; // time, encoder, four doubles, point count

uint64_t U64At(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

class SotSource : public InputSource {
public:
  SotSource(std::filesystem::path file, const SourceContext& context)
      : reader_(std::move(file)), alloc_(context.alloc), where_(context.where) {}
  bool Next(std::vector<Tl::Object>& messages) override {
    try {
      return reader_.Next(messages, alloc_);
    } catch (const HostError& e) {
      throw HostError(where_ + ": " + e.what());
    }
  }

private:
  SotReader reader_;
  zAlloc alloc_;
  std::string where_;
};

} // namespace

SotReader::SotReader(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code error;
  size_ = std::filesystem::file_size(file_, error);
  if (error) throw HostError(Quoted(file_.string()) + ": cannot read the sot file: " + error.message());
  in_.open(file_, std::ios::binary);
  if (!in_) throw HostError(Quoted(file_.string()) + ": cannot open the sot file");
  ReadToBuffer(kHeaderSize, "sot header");
  if (buffer_[0] != kFormatVersion)
    Fail(0, "unsupported sot format version " + std::to_string(buffer_[0]) + " (expected 3)");
  messagesPerFrame_ = buffer_[1];
  if (messagesPerFrame_ != 1 && messagesPerFrame_ != 2)
    Fail(1, "messages per frame is " + std::to_string(messagesPerFrame_) + " (expected 1 or 2)");
  surfaceRows_ = U64At(&buffer_[2]);
}

void SotReader::Fail(uint64_t offset, const std::string& what) const {
  throw HostError(Quoted(file_.string()) + ": " + what + " at byte offset " + std::to_string(offset));
}

void SotReader::Require(uint64_t size, const std::string& what) const {
  if (size > size_ - offset_)
    Fail(offset_, "truncated " + what + " (" + std::to_string(size) + " bytes needed, " +
                      std::to_string(size_ - offset_) + " left)");
}

void SotReader::Read(void* target, uint64_t size, const std::string& what) {
  Require(size, what);
  if (!in_.read(static_cast<char*>(target), static_cast<std::streamsize>(size))) Fail(offset_, "cannot read " + what);
  offset_ += size;
}

void SotReader::ReadToBuffer(uint64_t size, const std::string& what) {
  Require(size, what); // before the buffer grows for it
  buffer_.resize(size);
  Read(buffer_.data(), size, what);
}

bool SotReader::Next(std::vector<Tl::Object>& messages, zAlloc alloc) {
  messages.clear();
  if (offset_ == size_) return false;
  std::vector<Tl::Object> frame;
  for (size_t i = 0; i < messagesPerFrame_; ++i) frame.push_back(ReadMessage(i, alloc));
  messages = std::move(frame);
  ++frame_;
  return true;
}

Tl::Object SotReader::ReadMessage(size_t index, zAlloc alloc) {
  const std::string where = "frame " + std::to_string(frame_) + ", message " + std::to_string(index);
  const uint64_t start = offset_;
  uint8_t fixed[kRecordFixedSize];
  Read(fixed, sizeof fixed, "record (" + where + ")");
  const uint64_t count = U64At(&fixed[48]);
  // Checked against what is left before anything is allocated for it.
  if (count > (size_ - offset_) / 4)
    Fail(start + 48, "point count " + std::to_string(count) + " of " + where + " runs past the end of the file");
  ReadToBuffer(count * 4, "points (" + where + ")");
  const uint64_t intensityOffset = offset_;
  uint8_t countBytes[8];
  Read(countBytes, sizeof countBytes, "intensity count (" + where + ")");
  const uint64_t intensityCount = U64At(countBytes);
  if (intensityCount != 0 && intensityCount != count)
    Fail(intensityOffset, "intensity count " + std::to_string(intensityCount) + " of " + where +
                              " is neither 0 nor the point count " + std::to_string(count));

  Tl::Object msg;
  if (TvProfileMsg_Construct(msg.Out(), count, intensityCount != 0, alloc) != zOK)
    throw HostError(Quoted(file_.string()) + ": cannot make a profile message of " + std::to_string(count) +
                    " points (" + where + ")");
  zPoint16s* points = TvProfileMsg_Points(msg.Get());
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* p = &buffer_[i * 4];
    points[i].x = static_cast<z16s>(static_cast<uint16_t>(p[0] | (p[1] << 8)));
    points[i].y = static_cast<z16s>(static_cast<uint16_t>(p[2] | (p[3] << 8)));
  }
  if (intensityCount != 0) Read(TvProfileMsg_Intensity(msg.Get()), intensityCount, "intensities (" + where + ")");

  zPoint3d64f offset = TvProfileMsg_Offset(msg.Get());
  zPoint3d64f scale = TvProfileMsg_Scale(msg.Get());
  offset.x = std::bit_cast<double>(U64At(&fixed[16]));
  scale.x = std::bit_cast<double>(U64At(&fixed[24]));
  offset.z = std::bit_cast<double>(U64At(&fixed[32]));
  scale.z = std::bit_cast<double>(U64At(&fixed[40]));
  if (TvDataMsg_SetTime(msg.Get(), U64At(&fixed[0])) != zOK ||
      TvDataMsg_SetEncoder(msg.Get(), static_cast<int64_t>(U64At(&fixed[8]))) != zOK ||
      TvProfileMsg_SetOffset(msg.Get(), offset) != zOK || TvProfileMsg_SetScale(msg.Get(), scale) != zOK)
    throw HostError(Quoted(file_.string()) + ": cannot fill the profile message of " + where);
  return msg;
}

std::unique_ptr<InputSource> MakeSotSource(const Json& spec, const SourceContext& context) {
  CheckSourceMembers(spec, {"kind", "file"}, context);
  std::filesystem::path file = SourceFile(RequireSourceMember(spec, "file", context), context);
  try {
    return std::make_unique<SotSource>(std::move(file), context);
  } catch (const HostError& e) {
    throw HostError(context.where + ": " + e.what());
  }
}

} // namespace TlPryx

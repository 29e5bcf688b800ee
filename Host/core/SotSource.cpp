// {"kind": "sot", "file": "rec.sot"}: a recording of raw profiles, one input set per recorded frame.
#include "SotSource.h"

#include <algorithm>
#include <system_error>

#include <TlVision/TlVision.h>

#include "HostError.h"
#include "InputSource.h"

namespace TlPryx {
namespace {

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
  double ShareRead() const override { return reader_.ShareRead(); }

private:
  SotReader reader_;
  zAlloc alloc_;
  std::string where_;
};

} // namespace

SotReader::SotReader(std::filesystem::path file) : file_(std::move(file)) {
  std::error_code error;
  const uint64_t size = std::filesystem::file_size(file_, error);
  if (error) throw HostError(Quoted(file_.string()) + ": cannot read the sot file: " + error.message());
  size_ = size;
  in_.open(file_, std::ios::binary);
  if (!in_) throw HostError(Quoted(file_.string()) + ": cannot open the sot file");
  try {
    reader_.emplace(in_, size);
  } catch (const Nd::Tools::Sot::FormatError& e) {
    Fail(e.what());
  }
}

double SotReader::ShareRead() const {
  const std::streamoff at = in_.tellg();
  if (at < 0 || size_ == 0) return -1;
  return std::min(1.0, static_cast<double>(at) / static_cast<double>(size_));
}

void SotReader::Fail(const std::string& what) const { throw HostError(Quoted(file_.string()) + ": " + what); }

bool SotReader::Next(std::vector<Tl::Object>& messages, zAlloc alloc) {
  messages.clear();
  try {
    if (!reader_->NextFrame(records_)) return false;
  } catch (const Nd::Tools::Sot::FormatError& e) {
    Fail(e.what());
  }
  std::vector<Tl::Object> frame;
  for (const auto& record : records_) frame.push_back(MakeMessage(record, alloc));
  messages = std::move(frame);
  ++frame_;
  return true;
}

Tl::Object SotReader::MakeMessage(const Nd::Tools::Sot::RecordData& record, zAlloc alloc) const {
  // Made only for a failure: a replay makes millions of messages.
  const auto where = [&] {
    return "frame " + std::to_string(frame_) + ", message " + std::to_string(&record - records_.data());
  };
  const size_t count = record.points.size();
  Tl::Object msg;
  if (TvProfileMsg_Construct(msg.Out(), count, !record.intensities.empty(), alloc) != zOK)
    Fail("cannot make a profile message of " + std::to_string(count) + " points (" + where() + ")");
  std::copy(record.points.begin(), record.points.end(), TvProfileMsg_Points(msg.Get()));
  std::copy(record.intensities.begin(), record.intensities.end(), TvProfileMsg_Intensity(msg.Get()));
  zPoint3d64f offset = TvProfileMsg_Offset(msg.Get());
  zPoint3d64f scale = TvProfileMsg_Scale(msg.Get());
  offset.x = record.offsetX;
  scale.x = record.scaleX;
  offset.z = record.offsetZ;
  scale.z = record.scaleZ;
  if (TvDataMsg_SetTime(msg.Get(), record.time) != zOK || TvDataMsg_SetEncoder(msg.Get(), record.encoder) != zOK ||
      TvProfileMsg_SetOffset(msg.Get(), offset) != zOK || TvProfileMsg_SetScale(msg.Get(), scale) != zOK)
    Fail("cannot fill the profile message of " + where());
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

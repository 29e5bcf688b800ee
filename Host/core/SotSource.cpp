// {"kind": "sot", "file": "rec.sot"}: a recording of raw profiles, one input set per recorded frame.
#include "SotSource.h"

#include <algorithm>
#include <system_error>

#include <TlVision/TlVision.h>
#include <zApi/zObject.h>
#include <zApi/zSystemPath.h>

#include "HostError.h"
#include "InputSource.h"

namespace TlPryx {
namespace {

constexpr size_t kReadBlock = size_t{256} << 10;
constexpr uint64_t kSmallFile = uint64_t{64} << 10; // read whole through a buffer of its size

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
  if (error) throw HostError(Quoted(zApi::PathText(file_)) + ": cannot read the sot file: " + error.message());
  size_ = size;
  consumed_ = Nd::Tools::Sot::kHeaderSize;
  if (size_ <= kSmallFile) {
    OpenFrames();
    header_ = reader_->FileHeader();
    return;
  }
  // Only the header here: the frames are read, through a large buffer (fresh pages cost), on the
  // thread that reads them.
  std::ifstream probe(file_, std::ios::binary);
  if (!probe) throw HostError(Quoted(zApi::PathText(file_)) + ": cannot open the sot file");
  try {
    header_ = Nd::Tools::Sot::Reader(probe, size).FileHeader();
  } catch (const Nd::Tools::Sot::FormatError& e) {
    Fail(e.what());
  }
}

void SotReader::OpenFrames() {
  // A frame is a few kilobytes: the stream's own buffer would cost a system call for every one or two.
  // A small file needs no more than its size.
  const size_t block = static_cast<size_t>(std::clamp<uint64_t>(size_, 1, kReadBlock));
  buffer_.reset(new char[block]);
  in_.rdbuf()->pubsetbuf(buffer_.get(), static_cast<std::streamsize>(block));
  in_.open(file_, std::ios::binary);
  if (!in_) throw HostError(Quoted(zApi::PathText(file_)) + ": cannot open the sot file");
  try {
    reader_.emplace(in_, size_);
  } catch (const Nd::Tools::Sot::FormatError& e) {
    Fail(e.what());
  }
}

double SotReader::ShareRead() const {
  if (size_ == 0) return -1;
  return std::min(1.0, static_cast<double>(consumed_) / static_cast<double>(size_));
}

void SotReader::Fail(const std::string& what) const { throw HostError(Quoted(zApi::PathText(file_)) + ": " + what); }

bool SotReader::Next(std::vector<Tl::Object>& messages, zAlloc alloc) {
  if (!reader_) OpenFrames();
  bool more = false;
  try {
    more = reader_->NextFrame(records_);
  } catch (const Nd::Tools::Sot::FormatError& e) {
    messages.clear();
    Fail(e.what());
  }
  if (!more) {
    messages.clear();
    return false;
  }
  messages.resize(records_.size());
  for (size_t i = 0; i < records_.size(); ++i) {
    Fill(messages[i], records_[i], alloc);
    consumed_ += Nd::Tools::Sot::RecordSize(records_[i].points.size(), !records_[i].intensities.empty());
  }
  ++frame_;
  return true;
}

void SotReader::Fill(Tl::Object& msg, const Nd::Tools::Sot::RecordData& record, zAlloc alloc) const {
  // Made only for a failure: a replay makes millions of messages.
  const auto where = [&] {
    return "frame " + std::to_string(frame_) + ", message " + std::to_string(&record - records_.data());
  };
  const size_t count = record.points.size();
  const bool withIntensity = !record.intensities.empty();
  // Refilled only when nothing of the earlier frame can show through: only we hold it (nobody can
  // take a share any more), and it has the same shape and no bounding box.
  const bool reuse = msg && zObject_RefCount(msg.Get()) == 1 && TvProfileMsg_Is(msg.Get()) &&
                     TvProfileMsg_PointCount(msg.Get()) == count &&
                     (TvProfileMsg_HasIntensity(msg.Get()) != 0) == withIntensity && !TvDataMsg_HasBoundingBox(msg.Get());
  if (!reuse) {
    msg.Reset();
    if (TvProfileMsg_Construct(msg.Out(), count, withIntensity, alloc) != zOK)
      Fail("cannot make a profile message of " + std::to_string(count) + " points (" + where() + ")");
  }
  std::copy(record.points.begin(), record.points.end(), TvProfileMsg_Points(msg.Get()));
  std::copy(record.intensities.begin(), record.intensities.end(), TvProfileMsg_Intensity(msg.Get()));
  // Y as a new message has it: no offset, unit scale.
  const zPoint3d64f offset{record.offsetX, 0.0, record.offsetZ};
  const zPoint3d64f scale{record.scaleX, 1.0, record.scaleZ};
  TvStamp stamp{}; // a refilled message keeps nothing of the stamp a tool may have changed
  stamp.time = record.time;
  stamp.encoder = record.encoder;
  if (TvDataMsg_SetStamp(msg.Get(), &stamp) != zOK || TvProfileMsg_SetOffset(msg.Get(), offset) != zOK ||
      TvProfileMsg_SetScale(msg.Get(), scale) != zOK)
    Fail("cannot fill the profile message of " + where());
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

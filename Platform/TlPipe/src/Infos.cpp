// Input and output descriptions.
#include <algorithm>

#include <TlPipe/ToolInputInfo.h>
#include <TlPipe/ToolOutputInfo.h>

namespace TlPipe::Tools {

// displayName_ is built from id_, not from the moved-from parameter, so this depends on id_ being
// declared before displayName_.
ToolInputInfo::ToolInputInfo(std::string id) : id_(std::move(id)), displayName_(id_) {}

// A format already listed only has its flag overwritten, so each format appears once; adding
// Measurement with false and then true leaves one entry whose flag is true.
void ToolInputInfo::AddAcceptedDataFormat(PipeDataType format, bool flag) {
  for (auto& f : formats_)
    if (f.format == format) {
      f.flag = flag;
      return;
    }
  formats_.push_back({format, flag});
}

// Only the format is compared; the flag never affects the answer.
bool ToolInputInfo::Accepts(PipeDataType format) const {
  return std::any_of(formats_.begin(), formats_.end(), [&](const AcceptedFormat& f) { return f.format == format; });
}

ToolOutputInfo::ToolOutputInfo(std::string id, OutputKind kind) : id_(std::move(id)), kind_(kind), displayName_(id_) {}

void ToolOutputInfo::SetDataFormat(PipeDataType format, bool flag) {
  format_ = format;
  formatFlag_ = flag;
}

// An id that is already associated is ignored, so the list keeps first-added order without
// repeats.
void ToolOutputInfo::AssociateOutput(const std::string& outputId) {
  if (std::find(associations_.begin(), associations_.end(), outputId) == associations_.end())
    associations_.push_back(outputId);
}

} // namespace TlPipe::Tools

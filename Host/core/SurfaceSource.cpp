// {"kind": "surface", "files": ["a.tif", ...]}: one input set per surface TIFF (as tlpryx writes them,
// with the intensity file beside it when there is one).
#include "HostError.h"
#include "InputSource.h"
#include "SurfaceMessages.h"
#include "SurfaceTiff.h"

namespace TlPryx {
namespace {

class SurfaceSource : public InputSource {
public:
  SurfaceSource(std::vector<std::filesystem::path> files, zAlloc alloc) : files_(std::move(files)), alloc_(alloc) {}
  bool Next(std::vector<Tl::Object>& messages) override {
    messages.clear();
    if (next_ == files_.size()) return false;
    // Read straight into the message's arrays: the samples are held once.
    Tl::Object message;
    ReadSurfaceTiffInto(files_[next_++], [&](const SurfaceLayout& layout) {
      SurfaceBuffers buffers;
      message = NewSurfaceMessage(layout, alloc_, buffers);
      return buffers;
    });
    messages.push_back(std::move(message));
    return true;
  }
  double ShareRead() const override {
    return files_.empty() ? 1.0 : static_cast<double>(next_) / static_cast<double>(files_.size());
  }

private:
  std::vector<std::filesystem::path> files_;
  zAlloc alloc_;
  size_t next_ = 0;
};

} // namespace

std::unique_ptr<InputSource> MakeSurfaceSource(const Json& spec, const SourceContext& context) {
  CheckSourceMembers(spec, {"kind", "files"}, context);
  const Json& names = RequireSourceMember(spec, "files", context);
  if (!names.is_array()) throw HostError(context.where + ": \"files\" must be a list of file names");
  std::vector<std::filesystem::path> files;
  for (const Json& name : names) files.push_back(SourceFile(name, context));
  return std::make_unique<SurfaceSource>(std::move(files), context.alloc);
}

} // namespace TlPryx

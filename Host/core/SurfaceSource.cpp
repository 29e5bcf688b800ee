// {"kind": "surface", "files": ["a.tif", ...]}: one input set per surface TIFF (as tlpryx writes them,
// with the intensity file beside it when there is one).
#include <zApi/zSystemPath.h>

#include "HostError.h"
#include "InputSource.h"
#include "SurfaceMessages.h"
#include "SurfaceTiff.h"

namespace TlPryx {
namespace {

class SurfaceSource : public InputSource {
public:
  SurfaceSource(std::vector<std::filesystem::path> files, SourceContext context)
      : files_(std::move(files)), context_(std::move(context)) {}
  bool Next(std::vector<Tl::Object>& messages) override {
    messages.clear();
    if (next_ == files_.size()) return false;
    // Read straight into the message's arrays: the samples are held once.
    Tl::Object message;
    const std::filesystem::path& file = files_[next_++];
    bool tagged = true;
    ReadSurfaceTiffInto(file, [&](const SurfaceLayout& layout) {
      SurfaceBuffers buffers;
      message = NewSurfaceMessage(layout, context_.alloc, buffers);
      tagged = layout.tagged;
      return buffers;
    });
    if (!tagged && !warned_ && context_.notice) {
      // Said once for the input: a sensor's files are alike.
      warned_ = true;
      context_.notice(context_.where + ": warning: " + Quoted(zApi::PathText(file)) +
                      " has no GeoTIFF scale and tie-point tags (ModelPixelScale, ModelTiepoint): its points are "
                      "taken as 1 mm apart and its heights in steps of 1 mm from 0 (and so are those of any further "
                      "file of this input without them)");
    }
    messages.push_back(std::move(message));
    return true;
  }
  double ShareRead() const override {
    return files_.empty() ? 1.0 : static_cast<double>(next_) / static_cast<double>(files_.size());
  }

private:
  std::vector<std::filesystem::path> files_;
  SourceContext context_;
  size_t next_ = 0;
  bool warned_ = false;
};

} // namespace

std::unique_ptr<InputSource> MakeSurfaceSource(const Json& spec, const SourceContext& context) {
  CheckSourceMembers(spec, {"kind", "files"}, context);
  const Json& names = RequireSourceMember(spec, "files", context);
  if (!names.is_array()) throw HostError(context.where + ": \"files\" must be a list of file names");
  std::vector<std::filesystem::path> files;
  for (const Json& name : names) files.push_back(SourceFile(name, context));
  return std::make_unique<SurfaceSource>(std::move(files), context);
}

} // namespace TlPryx

// The authors' tool support base: output declarations by name, dynamic inputs, the send calls that
// turn arrays into messages, user messages and the current surface message of an input set.
//
// Sends never leave the host pointing into a tool's buffers: arrays handed to a send call are copied
// into arrays owned by a new message; objects handed over (graphics) are shared by reference count.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <Tl/Params.h>
#include <TlPipe/CommonTool.h>
#include <TlPipe/ToolInfo.h>
#include <TlVision/TlVision.h>
#include <zApi/zDefs.h>
#include <NdVision/Region.h>

namespace Nd::ZykHelper {
class AnchoredRegionInterface;
}

namespace Nd::Tools {

// How a surface's arrays reach its message (CommonTool::SendSurface).
enum class SurfaceArrays {
  Copied, // the tool may write them again as soon as the call returns
  Shared, // the message holds the tool's own arrays, which nobody writes again (a view is still copied)
};

class zAPI CommonTool : public TlPipe::Tools::CommonTool {
public:
  using ToolInputInfo = TlPipe::Tools::ToolInputInfo;
  using ToolOutputInfo = TlPipe::Tools::ToolOutputInfo;
  using InputSet = TlPipe::Tools::InputSet;

  CommonTool();
  ~CommonTool() override;

  // Called last by every tool's Describe: a tool without a display name shows its type.
  static void Describe(TlPipe::Tools::ToolInfo& info);

  using TlPipe::Tools::ITool::Init;

  void Start() override;
  void Stop() override;
  void SetToolAllocator(void* alloc) override;

  // The anchor types of AddAnchorInputs.
  static constexpr int AnchorTypeXYZ = 1;

protected:
  using TlPipe::Tools::CommonTool::SendString;
  // Hands the parameter root and the declared inputs and outputs to the host; called by each tool's
  // Init(IToolHost&) after its declarations.
  void Init(TlPipe::Tools::IToolHost& host, Tl::Params::Group& params);

  // Declarations; each answers the new output description (see TlPipe::Tools::CommonTool::AddOutput).
  // `flag` is kept as the output's data-format flag.
  ToolOutputInfo& AddMeasurementOutput(const std::string& name, bool flag = false, size_t index = npos);
  ToolOutputInfo& AddRenderingOutput(const std::string& name, bool flag = false);
  // Null when the tool has no output of that id.
  ToolOutputInfo* FindOutputById(const std::string& name);

  // Makes the tool's dynamic inputs exactly the listed ones (same length lists): dynamic inputs not
  // listed are withdrawn, missing ones appended with their display name and format (`flag` != 0 as
  // the accepted-format flag). Static inputs are never touched; a listed id that names a static input
  // throws Tl::Exception(zERROR_PARAMETER). The host is told when anything changed.
  void HandleDynamicInput(const std::vector<std::string>& ids, const std::vector<std::string>& displayNames,
                          const std::vector<TlPipe::PipeDataType>& formats, int flag);

  // Anchor inputs: optional measurement inputs "AnchorX", "AnchorY", "AnchorZ" (type 1). An anchor
  // input is connected when the input set holds it, and active when it carries a valid measurement;
  // the anchor moves the registered regions by the active values.
  void AddAnchorInputs(int anchorType, bool flag);
  void RegisterAnchoredRegion(Nd::ZykHelper::AnchoredRegionInterface* region);
  const std::vector<Nd::ZykHelper::AnchoredRegionInterface*>& AnchoredRegions() const { return regions_; }
  // True only when at least one anchor input is connected and none delivers a value.
  bool AllAnchorsInactive() const;
  bool AnyAnchorActive() const { return anchorActive_; }
  // The anchor of the current input set (zero without an active anchor).
  const Nd::Vision::Anchor& CurrentAnchor() const { return anchor_; }

  // Sends on the output `name` (Tl::Exception(zERROR_NOT_FOUND) when the tool has none). Arrays may be
  // null (a surface without points). `region` null sends no bounding box. `flag` is passed to Send as
  // its word. On an output of the point cloud type the message is a point cloud of the same rows and
  // columns: zPoint3d32f heights placed by offset and scale per axis, or 16-bit heights turned into
  // their points; null heights stay null points (Tl::Exception(zERROR_TYPE) for other item types).
  void SendSurface(const std::string& name, const TvStamp* stamp, zArray2 heights, zArray2 intensities,
                   const zPoint3d64f& offset, const zPoint3d64f& scale, bool flag, const zRect3d64f* region,
                   int pixelFormat, SurfaceArrays arrays = SurfaceArrays::Copied);
  void SendSurface(const std::string& name, zArray2 heights, zArray2 intensities, const zPoint3d64f& offset,
                   const zPoint3d64f& scale, bool flag, const zRect3d64f* region, int pixelFormat,
                   SurfaceArrays arrays = SurfaceArrays::Copied);
  // A uniform profile; `transform` (a 4x4 row-major matrix) is not supported and must be null.
  void SendProfile(const std::string& name, zArray1 points, zArray1 intensities, const zPoint3d64f& offset,
                   const zPoint3d64f& scale, bool flag, const double* transform, const zRect3d64f* region);
  // A value equal to the double null (z64F_NULL) is sent as an invalid measurement.
  void SendMeasurement(const std::string& name, double value, bool flag, const TvStamp* stamp);
  void SendMeasurementInPosition(const std::string& name, double value, const zPoint3d64f& position, bool flag,
                                 const TvStamp* stamp);
  void SendString(const std::string& name, const char* text, size_t length = npos);
  // Shares `graphic` (a TpGraphic): the caller keeps its own reference. A null graphic sends an empty one.
  void RenderGraphics(const std::string& name, TpGraphic graphic, int renderMode, bool flag);
  // Every enabled output sends its null value (invalid measurement, empty surface/profile/string/graphic).
  void SendAllNullOutputs();
  // Tells the host this input set ends without outputs.
  void SendScannerToolSyncMsg();
  // Formats the text (printf), logs it through Tl_Log with the given place and level, and shows it to
  // the host's user. Answers the status of Tl_Log.
  zStatus LogUserMessage(int line, const char* file, uint64_t level, const char* function, const char* format,
                         ...) __attribute__((format(printf, 6, 7)));

  // The current input set's surface message (the first item whose first message is a surface); null
  // when there is none. Held until the next input set.
  TvSurfaceMsg SurfaceMsg() const { return surface_.Get(); }

  // Keeps the surface message, reads the anchors, then runs Execute.
  void OnAllInputsReady(InputSet& inputs) override;
  // Lets the tool follow the data type now routed to an input (UpdateFromRoutedInput).
  void OnInputRouted(ToolInputInfo input, TlPipe::InputRoutedInfo routed) override;

  // Region operations over the registered regions, with the current anchor.
  // Identity transform, both regions from the parameters.
  virtual void InitializeRegions();
  // Sets "mm" on the regions' positions and sizes and answers it.
  virtual std::string RefreshRegionsUnitLabels();
  // Relative region from the parameters.
  virtual void RefreshRelativeRegion();
  // A region edited on the surface (absolute) brought back to the anchor's frame and written back.
  virtual void CalculateRelativeRegion();
  // Absolute region: the relative one moved by the active anchor, or the parameters as they stand.
  // Runs before every Execute.
  virtual void CalculateAbsoluteRegion();
  // Transform matrix parameter: the anchor frame with an active anchor, else the identity (a damaged
  // matrix is repaired here too).
  virtual void CalculateTransformMatrix();

  // The platform allocator for the tool's own objects (set by the host before Init).
  zAlloc allocator = nullptr;

private:
  ToolOutputInfo& OutputByName(const std::string& name, const char* origin);
  void SendMeasurementMsg(const std::string& name, double value, const zPoint3d64f* position, bool flag,
                          const TvStamp* stamp);

  Tl::Object surface_;
  std::vector<std::string> anchorInputs_;
  bool anchorActive_ = false;
  bool anchorConnected_ = false;
  Nd::Vision::Anchor anchor_;
  std::vector<Nd::ZykHelper::AnchoredRegionInterface*> regions_;
};

} // namespace Nd::Tools

// The authors' tool support base: declarations by name, dynamic and anchor inputs, user messages.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>

#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <NdZykHelper/AnchoredRegion.h>
#include <NdZykHelper/NdCommonTool.h>

namespace Nd::Tools {

namespace {
// The ids and display names pair up by index. The same index, 0 to 2, picks x, y or z when
// OnAllInputsReady reads the anchor values.
constexpr const char* kAnchorIds[] = {"AnchorX", "AnchorY", "AnchorZ"};
constexpr const char* kAnchorNames[] = {"Anchor X", "Anchor Y", "Anchor Z"};
} // namespace

CommonTool::CommonTool() = default;
CommonTool::~CommonTool() = default;

void CommonTool::Describe(TlPipe::Tools::ToolInfo& info) {
  // A tool that sets no display name shows its type instead.
  if (info.DisplayName().empty()) info.SetDisplayName(info.Type());
}

// The base Init runs first, so ToolAlloc returns the host's allocator before it is stored. Then
// every registered region drops its transform and caches its values.
void CommonTool::Init(TlPipe::Tools::IToolHost& host, Tl::Params::Group& params) {
  TlPipe::Tools::CommonTool::Init(host, params);
  allocator = static_cast<zAlloc>(ToolAlloc());
  InitializeRegions();
}

// Keeps allocator equal to the allocator the base class holds, so messages built later in this
// class use the new one.
void CommonTool::SetToolAllocator(void* alloc) {
  TlPipe::Tools::CommonTool::SetToolAllocator(alloc);
  allocator = static_cast<zAlloc>(alloc);
}

void CommonTool::Start() { TlPipe::Tools::CommonTool::Start(); }

// Clears the per-run surface and anchor state so nothing from the last run reaches the next start,
// then lets the base class stop.
void CommonTool::Stop() {
  surface_.Reset();
  anchorActive_ = false;
  anchorConnected_ = false;
  anchor_ = {};
  TlPipe::Tools::CommonTool::Stop();
}

CommonTool::ToolOutputInfo& CommonTool::AddMeasurementOutput(const std::string& name, bool flag, size_t index) {
  ToolOutputInfo& output = AddOutput(name, index);
  output.SetKind(TlPipe::Tools::OutputKind::Measurement);
  output.SetDataFormat(TlPipe::PipeDataType::Measurement, flag);
  return output;
}

CommonTool::ToolOutputInfo& CommonTool::AddRenderingOutput(const std::string& name, bool flag) {
  ToolOutputInfo& output = AddOutput(name);
  output.SetKind(TlPipe::Tools::OutputKind::Rendering);
  output.SetDataFormat(TlPipe::PipeDataType::Graphic, flag);
  return output;
}

// Returns null when the name is unknown. OutputByName is the throwing variant.
CommonTool::ToolOutputInfo* CommonTool::FindOutputById(const std::string& name) { return FindOutput(name); }

CommonTool::ToolOutputInfo& CommonTool::OutputByName(const std::string& name, const char* origin) {
  ToolOutputInfo* output = FindOutput(name);
  if (!output) TL_THROW_TEXT(zERROR_NOT_FOUND, origin, "no output '" + name + "'");
  return *output;
}

// Makes the set of dynamic inputs match ids. All checks run before any change, so a call with
// lists of different lengths, or with an id naming a static input, leaves the inputs as they were.
// After that, dynamic inputs not listed are removed, missing ones are added as dynamic and
// optional, and every listed one gets its display name and format.
void CommonTool::HandleDynamicInput(const std::vector<std::string>& ids, const std::vector<std::string>& displayNames,
                                    const std::vector<TlPipe::PipeDataType>& formats, int flag) {
  static constexpr const char* origin = "Nd::Tools::CommonTool::HandleDynamicInput";
  if (displayNames.size() != ids.size() || formats.size() != ids.size())
    TL_THROW_TEXT(zERROR_PARAMETER, origin, "lists of different lengths");
  for (const auto& id : ids) {
    const ToolInputInfo* existing = FindInput(id);
    if (existing && !existing->IsDynamic())
      TL_THROW_TEXT(zERROR_PARAMETER, origin, "'" + id + "' is a static input");
  }
  // Withdraw from the back so the indexes stay right.
  for (size_t i = InputCount(); i-- > 0;) {
    const ToolInputInfo& input = InputAt(i);
    if (input.IsDynamic() && std::find(ids.begin(), ids.end(), input.Id()) == ids.end()) RemoveInput(i);
  }
  // changed is set only by a display name that differs or by a format the input did not yet
  // accept. A call that only removes inputs does not notify.
  bool changed = false;
  for (size_t i = 0; i < ids.size(); ++i) {
    ToolInputInfo* input = FindInput(ids[i]);
    if (!input) {
      input = &AddInput(ids[i]);
      input->SetDynamic(true);
      input->SetOptional(true);
    }
    if (input->DisplayName() != displayNames[i] || !input->Accepts(formats[i])) changed = true;
    input->SetDisplayName(displayNames[i]);
    // flag is passed on as a bool, so any nonzero value counts as true.
    input->AddAcceptedDataFormat(formats[i], flag != 0);
  }
  if (changed) NotifyInterfaceChanged();
}

// Only AnchorTypeXYZ is accepted. The three optional measurement inputs are added, and their ids
// are recorded in anchorInputs_ so OnAllInputsReady can tell anchor inputs from others.
void CommonTool::AddAnchorInputs(int anchorType, bool flag) {
  static constexpr const char* origin = "Nd::Tools::CommonTool::AddAnchorInputs";
  if (anchorType != AnchorTypeXYZ) TL_THROW_TEXT(zERROR_UNSUPPORTED, origin, "unknown anchor type");
  for (size_t i = 0; i < std::size(kAnchorIds); ++i) {
    ToolInputInfo& input = AddInput(kAnchorIds[i]);
    input.SetDisplayName(kAnchorNames[i]);
    input.AddAcceptedDataFormat(TlPipe::PipeDataType::Measurement, flag);
    input.SetOptional(true);
    anchorInputs_.emplace_back(kAnchorIds[i]);
  }
}

// Only the pointer is kept. The region must stay alive while the tool uses it, because every
// region loop below dereferences it.
void CommonTool::RegisterAnchoredRegion(Nd::ZykHelper::AnchoredRegionInterface* region) {
  if (!region) TL_THROW(zERROR_PARAMETER, "Nd::Tools::CommonTool::RegisterAnchoredRegion");
  regions_.push_back(region);
}

// True when at least one anchor input is present but none of them delivered a valid, finite value
// in the last run.
bool CommonTool::AllAnchorsInactive() const { return anchorConnected_ && !anchorActive_; }

// Rebuilds the per-run state from scratch for each set of inputs. The first surface message found
// is kept. Each anchor input marks the anchor as connected, and only a valid, finite measurement
// makes it active and sets its axis. Example: AnchorX valid at 3.0 and AnchorY invalid give
// connected and active, with x=3 and y left at its reset value.
void CommonTool::OnAllInputsReady(InputSet& inputs) {
  surface_.Reset();
  anchorActive_ = false;
  anchorConnected_ = false;
  anchor_ = {};
  for (size_t i = 0; i < inputs.Count(); ++i) {
    const auto& item = inputs.At(i);
    zObject msg = item.Message(true);
    // Only the first surface message among the inputs is shared into surface_. Later ones are
    // ignored.
    if (!surface_ && TvSurfaceMsg_Is(msg)) surface_ = Tl::Object::Share(msg);
    const auto anchor = std::find(anchorInputs_.begin(), anchorInputs_.end(), item.Name());
    if (anchor == anchorInputs_.end()) continue;
    anchorConnected_ = true;
    if (!TvMeasurementMsg_IsValid(msg)) continue;
    const double value = TvMeasurementMsg_Value(msg);
    if (!std::isfinite(value)) continue;
    anchorActive_ = true;
    // The matching position in anchorInputs_ chooses the axis. The default case takes index 2, z.
    switch (anchor - anchorInputs_.begin()) {
    case 0: anchor_.position.x = value; break;
    case 1: anchor_.position.y = value; break;
    default: anchor_.position.z = value; break;
    }
  }
  // Regions are moved by this run's anchor before Execute, so the tool sees the anchored regions
  // when it runs.
  CalculateAbsoluteRegion();
  Execute(inputs);
}

void CommonTool::InitializeRegions() {
  for (auto* region : regions_) {
    region->ResetTransform();
    region->CacheValues();
  }
}

// Every region gets the same "mm" labels, and the same string is returned to the caller.
std::string CommonTool::RefreshRegionsUnitLabels() {
  static const std::string units = "mm";
  for (auto* region : regions_) region->SetUnitLabels(units);
  return units;
}

void CommonTool::RefreshRelativeRegion() {
  for (auto* region : regions_) region->ReadRegion();
}

// Turns absolute regions back into relative ones. With an active anchor the anchor shift is
// undone; without one the absolute region is copied. Either way the result is written back to the
// region.
void CommonTool::CalculateRelativeRegion() {
  for (auto* region : regions_) {
    if (anchorActive_) region->AnchorRegionInv(anchor_);
    else region->relativeRegion = region->absoluteRegion;
    region->WriteRegion();
  }
}

// With an active anchor, each region re-reads its parameters and is shifted by the anchor.
// Otherwise it only caches its values. The transforms are updated afterwards in either case.
void CommonTool::CalculateAbsoluteRegion() {
  for (auto* region : regions_) {
    if (anchorActive_) {
      region->ReadRegion();
      region->AnchorRegion(anchor_);
    } else {
      region->CacheValues();
    }
  }
  CalculateTransformMatrix();
}

// Without an anchor, a transform is reset only when it is not already the identity.
void CommonTool::CalculateTransformMatrix() {
  for (auto* region : regions_) {
    if (anchorActive_) {
      region->UpdateAnchorTransform(anchor_);
      region->ApplyTransform();
    } else if (!region->IsIdentityTransform()) {
      region->ResetTransform();
    }
  }
}

void CommonTool::OnInputRouted(ToolInputInfo, TlPipe::InputRoutedInfo routed) {
  UpdateFromRoutedInput(routed.dataType);
}

// Throws zERROR_NOT_READY when there is no host to receive the sync.
void CommonTool::SendScannerToolSyncMsg() {
  auto* host = Host();
  if (!host) TL_THROW(zERROR_NOT_READY, "Nd::Tools::CommonTool::SendScannerToolSyncMsg");
  host->OnToolSync(*this);
}

// Formats the message, writes it to the log, and passes it to the host when there is one. The
// return value is the log call's status.
zStatus CommonTool::LogUserMessage(int line, const char* file, uint64_t level, const char* function,
                                   const char* format, ...) {
  std::string text;
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // vsnprintf consumes a va_list, so the size is measured on a copy and args stays fresh for the
  // real write. A null format, an empty result or a formatting error leaves text empty.
  const int length = format ? std::vsnprintf(nullptr, 0, format, copy) : -1;
  va_end(copy);
  if (length > 0) {
    // One extra byte leaves room for the terminator vsnprintf writes. The string is trimmed back
    // to length afterwards.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<size_t>(length));
  }
  va_end(args);
  // The text goes through "%s", so percent signs already in it are not read as format codes a
  // second time.
  const zStatus status = Tl::Logging::Tl_Log(line, file, level, function, "%s", text.c_str());
  if (auto* host = Host()) host->OnUserMessage(*this, level, text);
  return status;
}

} // namespace Nd::Tools

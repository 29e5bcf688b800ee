/*
 * Loads one surface, either from the workspace store or from a local folder, and sends the load
 * status and that surface on each run. UpdateParams handles parameter changes: it marks which
 * group is in use, clears the loaded data when the mode switches, runs the local group's update
 * and operations or takes the workspace extension, and then picks the surface output. Execute runs
 * the workspace operations or the local auto load, sends Status, and sends the loaded surface with
 * its bounding box. LoadFromStore is the store's callback and decodes bytes into the same
 * loadedSurface, so loadedSurface, loadStatus and surfaceExtension are shared by every path.
 */
#include "SurfaceDataLoad.h"

#include <cfloat>
#include <cmath>
#include <Tl/Exception.h>
#include <Tl/Logging.h>
#include <Tl/TlGetText.h>
#include <zApi/zLog.h>

#include "ToolTexts.h"

namespace Nd::Tools {

namespace {

using TlPipe::PipeDataType;

// The types accepted on StreamInput; Execute leaves the input set unread.
constexpr PipeDataType kAccepted[] = {PipeDataType::Profile, PipeDataType::UniformSurface, PipeDataType::RawProfile,
                                      PipeDataType::PointCloud, PipeDataType::Mesh};

// The box of the loaded surface: midpoints then extents; none unless every value is finite and no
// minimum exceeds its maximum (a surface without valid points keeps its bounds at their start values).
std::optional<zRect3d64f> BoxOf(const ZykHelper::TlSurface& s) {
  // Example: minimum (0, 0, 0) and maximum (2, 4, 6) give centre (1, 2, 3) and extents 2, 4 and 6.
  const zRect3d64f box{(s.minimum.x + s.maximum.x) / 2, (s.minimum.y + s.maximum.y) / 2,
                       (s.minimum.z + s.maximum.z) / 2, s.maximum.x - s.minimum.x,
                       s.maximum.y - s.minimum.y, s.maximum.z - s.minimum.z};
  for (double v : {box.x, box.y, box.z, box.width, box.length, box.height})
    if (!std::isfinite(v)) return std::nullopt;
  if (s.minimum.x > s.maximum.x || s.minimum.y > s.maximum.y || s.minimum.z > s.maximum.z) return std::nullopt;
  return box;
}

} // namespace

bool IsTiffExtension(const std::string& extension) {
  return extension == "tif" || extension == "tiff" || extension == "TIF" || extension == "TIFF";
}

// The workspace group starts in use and the local group does not, matching LocalMode's default of
// false; UpdateParams keeps them in step afterwards.
SurfaceDataLoad::SurfaceDataLoadParams::SurfaceDataLoadParams(SurfaceDataLoad& tool) : loadFileLocal(tool) {
  AddMember(loadFileWorkspace, "LoadFileWorkspace", detail::NdText("Load File"));
  loadFileWorkspace.EnableUsed();
  loadFileWorkspace.SetUsed(true);
  AddMember(loadFileLocal, "LoadFileLocal", detail::NdText("Load File"));
  loadFileLocal.EnableUsed();
  loadFileLocal.SetUsed(false);
  AddMember(localMode, "LocalMode", detail::NdText("Local"));
}

SurfaceDataLoad::SurfaceDataLoad() : params(*this) { params.loadFileWorkspace.SetTool(this); }

SurfaceDataLoad::~SurfaceDataLoad() {
  surfaceExtension.clear();
  ClearLoadedData();
}

void SurfaceDataLoad::Describe(TlPipe::Tools::ToolInfo& info) {
  info.SetType("SurfaceDataLoad");
  info.SetDisplayName(detail::NdText("Surface Data Load"));
  info.SetDescription(detail::NdText("The tool loads a uniform surface from a file saved by Surface Data Save previously"));
  info.SetCategory(detail::NdText("Surface"));
  CommonTool::Describe(info);
}

void SurfaceDataLoad::Init(TlPipe::Tools::IToolHost& host) {
  auto& input = AddInput("StreamInput");
  for (PipeDataType type : kAccepted) input.AddAcceptedDataFormat(type, false);
  input.SetDisplayName(detail::NdText("Stream Input"));
  auto& status = AddMeasurementOutput("Status", false);
  status.SetDisplayName(detail::NdText("MmtTitle", "Status"));
  status.SetEnabled(true);
  auto& surface = AddOutput("Surface");
  surface.SetDataFormat(PipeDataType::UniformSurface, false);
  surface.SetDisplayName(detail::NdText("ToolDataTitle", "Uniform Surface"));
  surface.SetEnabled(true);

  const std::string root = kComponent;
  // The local entries share one folder because MainUpdate sets the same folder for all entries.
  // TIFF is the fourth entry, the index kTiffFormat names.
  params.loadFileWorkspace.SetParameters({root + "/srf", root + "/sur", root + "/pcd"}, {root, root, root},
                                         {"srf", "sur", "pcd"}, 0, TlCommon::PersistDomain::Workspace);
  params.loadFileLocal.SetParameters(std::vector<std::string>(4, kDefaultFolder), std::vector<std::string>(4, root),
                                     {"srf", "sur", "pcd", "tif"}, 0);
  CommonTool::Init(host, params);
}

bool SurfaceDataLoad::IsActionEnabled(const std::string&) { return true; }

std::shared_ptr<Tl::Params::Group> SurfaceDataLoad::GetActionParams(const std::string&, const Tl::Params::Group&) {
  return {};
}

zStatus SurfaceDataLoad::ClearLoadedData() {
  ZykHelper::ClearLoadedData(loadedSurface);
  return zOK;
}

// Example: "tif" with Point Cloud off gives false (Surface). "pcd", or "tif" with Point Cloud on,
// gives true (RawSurface). "png" gives none.
std::optional<bool> SurfaceDataLoad::PointCloudOutput(const std::string& extension) const {
  // The spellings the file reading decodes ("SRF", "SUR", "PCD" too): a surface that was loaded is sent.
  const bool pointCloudTiff = params.loadFileLocal.loadTifAsPointCloud.Get();
  const bool heightMap = extension == "srf" || extension == "sur" || extension == "SRF" || extension == "SUR";
  if (heightMap || (IsTiffExtension(extension) && !pointCloudTiff)) return false;
  if (extension == "pcd" || extension == "PCD" || (IsTiffExtension(extension) && pointCloudTiff)) return true;
  return std::nullopt;
}

// Removes the output not needed and adds the needed one if absent; an unknown extension leaves the
// outputs unchanged. Example: after an srf, a pcd removes Surface and adds RawSurface of the point
// cloud type.
void SurfaceDataLoad::ChooseOutputs() {
  const std::optional<bool> pointCloud = PointCloudOutput(surfaceExtension);
  if (!pointCloud) return;
  const char* drop = *pointCloud ? "Surface" : "RawSurface";
  const char* keep = *pointCloud ? "RawSurface" : "Surface";
  if (const size_t index = OutputIndex(drop); index != npos) RemoveOutput(index);
  if (!FindOutput(keep)) {
    auto& output = AddOutput(keep);
    output.SetDataFormat(*pointCloud ? PipeDataType::PointCloud : PipeDataType::UniformSurface, false);
    output.SetDisplayName(detail::NdText("ToolDataTitle", *pointCloud ? "Point Cloud Surface" : "Uniform Surface"));
    output.SetEnabled(true);
  }
}

void SurfaceDataLoad::UpdateParams() {
  const bool local = params.localMode.Get();
  params.loadFileWorkspace.SetUsed(!local);
  params.loadFileLocal.SetUsed(local);
  // Switching between local and workspace mode drops the loaded surface and the shown names, so
  // nothing from the other source is sent.
  if (local != lastLocalMode) {
    ClearLoadedData();
    params.loadFileLocal.SetFileNameDisplay("");
    params.loadFileWorkspace.ClearFileName();
    lastLocalMode = local;
  }
  if (local) {
    // MainUpdate must run first: it sets the operation and the currentPath that LocalOperations
    // then carries out.
    params.loadFileLocal.MainUpdate();
    params.loadFileLocal.LocalOperations();
  } else {
    surfaceExtension = params.loadFileWorkspace.GetExtension();
  }
  ChooseOutputs();
}

void SurfaceDataLoad::Execute(TlPipe::Tools::InputSet&) {
  static constexpr const char* origin = "Nd::Tools::SurfaceDataLoad::Execute";
  if (!params.localMode.Get()) {
    params.loadFileWorkspace.ProcessOperations();
    // Without its folder the workspace offers nothing to load: said once, until the folder is there.
    const std::string missing = params.loadFileWorkspace.MissingFolder();
    // Each missing folder is reported once. The remembered value becomes empty when the folder
    // exists, so a later loss is reported again.
    if (!missing.empty() && missing != missingWorkspaceFolder)
      LogUserMessage(__LINE__, __FILE__, Tl::Logging::LevelUserError, "",
                     "The workspace folder (%s) does not exist: there is no surface file to load.", missing.c_str());
    missingWorkspaceFolder = missing;
  } else if (params.loadFileLocal.autoLoad.Get()) {
    params.loadFileLocal.AutoLoadSelection();
    LoadSurfaceFile(params.loadFileLocal.CurrentPath());
    // A file loaded here may be of the other kind than the outputs the last parameter change chose
    // (a point cloud after height maps): without its output the surface could never be sent.
    ChooseOutputs();
  }
  SendMeasurement("Status", static_cast<double>(loadStatus), false, nullptr);
  const std::optional<zRect3d64f> box = BoxOf(loadedSurface);
  const std::optional<bool> pointCloud = PointCloudOutput(surfaceExtension);
  // Thrown after Status is sent, when the extension is of neither kind.
  if (!pointCloud) TL_THROW(zERROR_UNSUPPORTED, origin);
  // A load makes new arrays and never writes the ones it replaces, so every message can hold them as
  // they are: one surface in memory however often it is sent.
  SendSurface(*pointCloud ? "RawSurface" : "Surface", loadedSurface.heights,
              loadedSurface.hasIntensity != 0 ? loadedSurface.intensity : nullptr, loadedSurface.offset,
              loadedSurface.scale, false, box ? &*box : nullptr, loadedSurface.pixelFormat, SurfaceArrays::Shared);
}

// Reads the named item's bytes and decodes them by surfaceExtension, treating a null name as
// empty. Any failure, including an unknown extension, clears the loaded surface, and a decode
// message is logged when the decoder left one.
zStatus SurfaceDataLoad::LoadFromStore(void*, TlCommon::IPersistStore& store, const char* name) {
  const std::string item = name ? name : "";
  zLogf("Checking existence of %s", item.c_str());
  loadStatus = zOK;
  if (!store.Exists(item)) {
    zLogf("File not found: %s", item.c_str());
    loadStatus = zERROR_NOT_FOUND;
  } else {
    std::vector<uint8_t> bytes;
    loadStatus = store.Read(item, bytes);
    if (loadStatus == zOK) {
      if (surfaceExtension == "srf") loadStatus = ZykHelper::LoadSrfFileBuffer(bytes, loadedSurface, allocator);
      else if (surfaceExtension == "sur") loadStatus = ZykHelper::LoadSurFileBuffer(bytes, loadedSurface, allocator);
      else if (surfaceExtension == "pcd")
        loadStatus = ZykHelper::LoadPcdFileBuffer(bytes, loadedSurface, 0, nullptr, nullptr, allocator);
      else loadStatus = zERROR_UNSUPPORTED;
    }
  }
  if (loadStatus != zOK) {
    ClearLoadedData();
    if (!ZykHelper::LastDecodeError().empty())
      zLogf("%s %s", item.c_str(), ZykHelper::LastDecodeError().c_str());
  } else {
    zLogf("File loaded: %s", item.c_str());
  }
  return loadStatus;
}

} // namespace Nd::Tools

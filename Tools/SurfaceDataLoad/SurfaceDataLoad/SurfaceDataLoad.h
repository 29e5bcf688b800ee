// The surface data load tool: loads one surface from the workspace store or a local folder and sends,
// once per input set, the load status ("Status") and the surface ("Surface" for height maps,
// "RawSurface" for point clouds).
//
// The class wires the parts: the local group (LocalFileLoadTool.cpp), the workspace group
// (PersistenceSurfaceLoadTool.cpp), the reading of files (LoadSurfaceFile.cpp, TiffMetadata.cpp).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>
#include <Tl/Params.h>
#include <Tl/StringEnum.h>
#include <NdZykHelper/NdCommonTool.h>
#include <NdZykHelper/Persistence.h>
#include <NdZykHelper/TlSurface.h>
#include <TlPipe/ToolInfo.h>

namespace Nd::Tools {

class SurfaceDataLoad : public CommonTool, public IPersistenceTool {
public:
  enum class LoadingMode : int32_t { ByName = 0, Continuously = 1 };

  // The local folder of every format and the default intensity folder.
  static constexpr const char* kDefaultFolder = "C:/TlTools/SurfaceData";
  // The workspace folder root and the component name of every format entry.
  static constexpr const char* kComponent = "SurfaceData";
  // The local format entry of TIFF files (the fourth extension the tool passes).
  static constexpr uint64_t kTiffFormat = 3;

  class LocalFileLoadTool : public Tl::Params::Group {
  public:
    explicit LocalFileLoadTool(SurfaceDataLoad& tool);

    // Throws Tl::Exception(-997) for empty or unequal lists or an index outside them.
    void SetParameters(const std::vector<std::string>& folderList, const std::vector<std::string>& componentList,
                       const std::vector<std::string>& extensionList, int64_t index);
    void SetParameters(int64_t index);
    void MainUpdate();
    void LocalOperations();
    void AutoLoadSelection();
    void ReloadFileList();
    void ReloadIntensityFileList();
    void RefreshChoices();
    // Writes `name` into FileStringLocal while OperationLocal is not Normal.
    void SetFileNameDisplay(const std::string& name);
    zPoint3d64f CustomOffsets() const;
    zPoint3d64f CustomScales() const;
    std::string DisplayedFilePath() const;
    std::string IntensityPath() const;
    // The text after the last "/" or "\"; the whole path without one, or when it ends the path.
    static std::string FileNameOf(const std::string& path);

    const std::string& CurrentPath() const { return currentPath; }
    const std::string& CurrentFolder() const { return currentFolder; }
    const std::vector<std::string>& FileList() const { return fileList; }
    const std::vector<std::string>& IntensityFileList() const { return intensityFileList; }
    bool FloatFile() const { return floatFile; }
    int32_t Counter() const { return counter; }

    Tl::Params::Value<std::string> folderPathLocal{kDefaultFolder};
    Tl::Params::Value<std::string> fileStringLocal;
    Tl::Params::StringEnum fileLocal;
    Tl::Params::Enum<FileOperation> operationLocal{FileOperation::Normal};
    Tl::Params::Enum<uint64_t> formatLocal{0};
    Tl::Params::Enum<LoadingMode> loadModeLocal{LoadingMode::ByName};
    Tl::Params::Value<bool> autoLoad{false};
    Tl::Params::Value<bool> loadTifAsPointCloud{false};
    Tl::Params::Value<bool> customConfig{false};
    Tl::Params::Value<double> xOffset{0.0};
    Tl::Params::Value<double> yOffset{0.0};
    Tl::Params::Value<double> zOffset{0.0};
    Tl::Params::Value<double> xScale{0.01};
    Tl::Params::Value<double> yScale{0.01};
    Tl::Params::Value<double> zScale{0.01};
    Tl::Params::Value<bool> intensityEnabled{false};
    Tl::Params::Value<std::string> intensityFolderPath{kDefaultFolder};
    Tl::Params::StringEnum intensityFile;

  private:
    std::string PathOf(const std::string& folder, const std::string& name) const;
    // Lists the files of `folder`; throws the listing's status with `origin`.
    std::vector<std::string> ListFolder(const std::string& folder, const char* origin) const;
    bool IsListedName(const std::string& name) const;

    SurfaceDataLoad& tool;
    std::string lastFolderPath;
    bool floatFile = false;
    bool lastCustomConfig = false;
    zPoint3d64f appliedOffsets{0.0, 0.0, 0.0};
    zPoint3d64f appliedScales{0.01, 0.01, 0.01};
    std::string metadataFile;
    std::string intensityFolder;
    std::vector<std::string> intensityFileList;
    std::string lastIntensityFolder;
    std::string currentFolder;
    std::string currentComponent = "Common";
    std::string currentExtension = "invalid";
    std::vector<std::string> folders, components, extensions;
    bool refreshPending = true;
    std::vector<std::string> fileList;
    std::string currentPath;
    int32_t currentFormatIndex = -1;
    int32_t counter = 0;
    int32_t lastLoadMode = 0;
  };

  class PersistenceSurfaceLoadTool : public PersistenceLoadTool {
  public:
    PersistenceSurfaceLoadTool();
    zStatus HandleOperation() override;

    Tl::Params::Enum<LoadingMode> loadMode{LoadingMode::ByName};
    int32_t counter = 0;
    int32_t lastLoadMode = 0;
  };

  struct SurfaceDataLoadParams : Tl::Params::Group {
    explicit SurfaceDataLoadParams(SurfaceDataLoad& tool);
    PersistenceSurfaceLoadTool loadFileWorkspace;
    LocalFileLoadTool loadFileLocal;
    Tl::Params::Value<bool> localMode{false};
  };

  SurfaceDataLoad();
  ~SurfaceDataLoad() override;

  static void Describe(TlPipe::Tools::ToolInfo& info);
  void Init(TlPipe::Tools::IToolHost& host) override;
  bool IsActionEnabled(const std::string& action) override;
  std::shared_ptr<Tl::Params::Group> GetActionParams(const std::string& action,
                                                     const Tl::Params::Group& current) override;
  using CommonTool::GetActionParams;

  // IPersistenceTool
  zStatus LoadFromStore(void* context, TlCommon::IPersistStore& store, const char* name) override;
  zStatus StoreOperation1(void*, void*, void*) override { return zOK; }
  zStatus StoreOperation2(void*, void*, void*) override { return zOK; }
  // Destroys both loaded arrays (and forgets them); answers 1.
  zStatus ClearLoadedData() override;

  // Reads `path` (a platform path) into the loaded surface; sets the load status, never throws.
  void LoadSurfaceFile(const std::string& path);

  int32_t LoadStatus() const { return loadStatus; }
  const std::string& SurfaceExtension() const { return surfaceExtension; }
  const ZykHelper::TlSurface& LoadedSurface() const { return loadedSurface; }

protected:
  void Execute(TlPipe::Tools::InputSet& inputs) override;
  void UpdateParams() override;

  SurfaceDataLoadParams params;
  ZykHelper::TlSurface loadedSurface;
  int32_t loadStatus = 0;
  std::string surfaceExtension;
  bool lastLocalMode = false;

private:
  friend class LocalFileLoadTool;
  // Whether the extension sends on "RawSurface" (true), "Surface" (false) or neither (empty).
  std::optional<bool> PointCloudOutput(const std::string& extension) const;
  void ChooseOutputs();

  std::string missingWorkspaceFolder; // the missing workspace folder last reported
};

// "tif", "tiff", "TIF" or "TIFF", exactly.
bool IsTiffExtension(const std::string& extension);

} // namespace Nd::Tools

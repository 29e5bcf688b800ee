// The persistence tool family: parameter groups through which a tool takes files from the host's
// workspace store. The family keeps the per-format folders, the store's file list, the file choice and
// the operation; the tool implements IPersistenceTool to decode what the family hands it and overrides
// HandleOperation to decide what each operation requests.
//
// Requests go through the group's PersistenceService: the update request lists the store folder of
// the current format again (after removing the chosen item when a Delete is pending); the load request
// hands the chosen item to the tool's LoadFromStore.
#pragma once
#include <cstdint>
#include <string>
#include <vector>
#include <Tl/Params.h>
#include <Tl/StringEnum.h>
#include <TlCommon/IPersist.h>
#include <zApi/zDefs.h>

namespace Nd::Tools {

enum class FileOperation : int32_t { Normal = 0, Save = 1, Load = 2, SaveAs = 3, Delete = 4, Refresh = 5 };

// What the persistence family calls on its tool. No destructor slot: the tool owns itself.
class IPersistenceTool {
public:
  virtual zStatus LoadFromStore(void* context, TlCommon::IPersistStore& store, const char* name) = 0;
  virtual zStatus StoreOperation1(void* a, void* b, void* c) = 0;
  virtual zStatus StoreOperation2(void* a, void* b, void* c) = 0;
  virtual zStatus ClearLoadedData() = 0;

protected:
  ~IPersistenceTool() = default;
};

class PersistenceTool;

class zAPI PersistenceService {
public:
  explicit PersistenceService(PersistenceTool& owner) : owner_(owner) {}
  zStatus Update(int32_t handle, TlCommon::PersistDomain domain, bool refresh);
  zStatus Load(int32_t handle, TlCommon::PersistDomain domain);

private:
  PersistenceTool& owner_;
};

class zAPI PersistenceTool : public Tl::Params::Group, public TlCommon::IPersistHandler {
public:
  PersistenceTool();
  ~PersistenceTool() override;

  // The single-entry form: the folder, component and extension in use; with `refresh` the store's
  // file list is read again.
  void SetParameters(const std::string& folder, const std::string& component, const std::string& extension,
                     TlCommon::PersistDomain domain, bool refresh);
  // Runs the operation set by the user (or a load due): HandleOperation, then the pending operation
  // is done with. Answers what HandleOperation answered.
  zStatus ProcessOperations();
  // True when a file is chosen that has not been loaded yet (or the format changed since).
  bool MustLoadFile() const;
  // Forgets the name of the file loaded, so that the next ProcessOperations loads again.
  void ClearFileName();
  const std::string& CurrentFileName() const { return loadedName; }
  // The store name of the chosen file: folder + "/" + file; empty without a choice.
  virtual std::string CreateFilename() const;
  void SetTool(IPersistenceTool* tool) { target = tool; }
  IPersistenceTool* Tool() const { return target; }

  // The store in use (the host's workspace unless a test hands another).
  void SetStore(TlCommon::IPersistStore* other) { store = other; }
  TlCommon::IPersistStore* Store() const;

  // TlCommon::IPersistHandler
  std::string Component() const override { return component; }
  void InitPersistDomain(TlCommon::PersistDomain domain) override;
  void LoadPersistDomain(TlCommon::PersistDomain domain) override;
  void SavePersistDomain(TlCommon::PersistDomain) override {}

  virtual void OnParamsChanged() {}
  // The family's own handling: a pending Load or a load due.
  virtual zStatus HandleOperation();

  const std::vector<std::string>& FileList() const { return fileList; }
  // The folder of this format in the workspace, as a path of this machine, when the store is a folder
  // and that folder does not exist; empty otherwise.
  std::string MissingFolder() const;

  Tl::Params::Enum<int64_t> format{0}; // the format entry, options labelled by extension
  Tl::Params::StringEnum file;
  Tl::Params::Enum<FileOperation> operation{FileOperation::Normal};
  Tl::Params::Value<std::string> fileName;

protected:
  friend class PersistenceService;
  void RebuildFileChoices();

  std::string folder, component, extension;
  int64_t formatIndex = -1; // the format index last applied
  int32_t pendingOperation = 0;
  std::vector<std::string> fileList;
  bool formatChanged = false;
  bool operation1 = false;
  PersistenceService service{*this};
  int32_t handle = 0;
  TlCommon::PersistDomain domain = TlCommon::PersistDomain::None;
  std::string loadedName;
  IPersistenceTool* target = nullptr;
  TlCommon::IPersistStore* store = nullptr;
};

class zAPI PersistenceToolAdvanced : public PersistenceTool {
public:
  // One format entry per index; throws Tl::Exception(-997) for lists of different or no length or an
  // index outside them. Applies the entry at `index`.
  void SetParameters(const std::vector<std::string>& folders, const std::vector<std::string>& components,
                     const std::vector<std::string>& extensions, int64_t index, TlCommon::PersistDomain domain);
  using PersistenceTool::SetParameters;
  // The extension of the format chosen; empty when the choice is no entry.
  std::string GetExtension() const;

protected:
  std::vector<std::string> folders, components, extensions;
};

class zAPI PersistenceLoadTool : public PersistenceToolAdvanced {};

} // namespace Nd::Tools

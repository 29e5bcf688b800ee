/*
 * Lets a user pick, load and delete files of one extension kept in a folder of a persistence
 * store, and shows the name that loaded. The constructor registers the tool's members (format,
 * file, operation, fileName). SetParameters fixes the folder, extension and domain and lists the
 * store. Each pass through ProcessOperations moves the one-shot operation into pendingOperation
 * and sets it back to Normal. Delete then goes to PersistenceService::Update, and Load or a
 * changed choice goes to PersistenceService::Load; both reach back into the tool through owner_.
 */
#include <NdZykHelper/Persistence.h>

#include <filesystem>
#include <system_error>
#include <Tl/Exception.h>
#include <Tl/TlGetText.h>
#include <NdZykHelper/WorkspaceStore.h>
#include <zApi/zSystemPath.h>

namespace Nd::Tools {

namespace {

std::string NdText(const char* msgid) {
  const char* text = Tl::TlGetText::DGetText("nd", msgid);
  return text ? text : msgid;
}

} // namespace

zStatus PersistenceService::Update(int32_t, TlCommon::PersistDomain, bool refresh) {
  TlCommon::IPersistStore* store = owner_.Store();
  // Without a store nothing is removed or listed, and the failure is returned before any refresh.
  if (!store) return zFAIL;
  if (owner_.pendingOperation == static_cast<int32_t>(FileOperation::Delete)) {
    const std::string name = owner_.CreateFilename();
    // Only a name of the listed files is removed.
    if (!name.empty() && owner_.file.HasChoice(owner_.file.Get())) {
      // Deleting the loaded file clears loadedName and the target's data, so whatever file is
      // chosen next differs from loadedName and MustLoadFile loads it.
      if (name == owner_.folder + "/" + owner_.loadedName) {
        owner_.loadedName.clear();
        if (owner_.target) owner_.target->ClearLoadedData();
      }
      // The store's result is not checked: once a store exists, Update returns zOK.
      store->Remove(name);
    }
  }
  // Rebuilding after a removal drops the deleted name and moves the choice to the first remaining
  // file.
  if (refresh) owner_.RebuildFileChoices();
  return zOK;
}

zStatus PersistenceService::Load(int32_t, TlCommon::PersistDomain) {
  TlCommon::IPersistStore* store = owner_.Store();
  const std::string name = owner_.CreateFilename();
  if (!store || !owner_.target || name.empty()) return zFAIL;
  const zStatus status = owner_.target->LoadFromStore(nullptr, *store, name.c_str());
  // loadedName is set even when the load fails, so MustLoadFile does not retry the same choice on
  // every pass; fileName stays empty to show the failure.
  owner_.loadedName = owner_.file.Get();
  owner_.formatChanged = false;
  owner_.fileName = status == zOK ? owner_.loadedName : std::string();
  return status;
}

PersistenceTool::PersistenceTool() {
  AddMember(format, "Format", NdText("Format"));
  AddMember(file, "File", NdText("File"));
  AddMember(operation, "Operation", NdText("Operation"));
  operation.SetOneShot(true); // carried out and set back to Normal by the tool
  operation.ClearOptions();
  operation.AddOption(FileOperation::Normal, NdText("Normal"));
  operation.AddOption(FileOperation::Load, NdText("Load"));
  operation.AddOption(FileOperation::Delete, NdText("Delete"));
  operation.AddOption(FileOperation::Refresh, NdText("Refresh"));
  AddMember(fileName, "FileName", NdText("File Name"));
  // fileName is for display only: Load and ClearFileName are what set it.
  fileName.SetReadOnly(true);
}

PersistenceTool::~PersistenceTool() = default;

TlCommon::IPersistStore* PersistenceTool::Store() const {
  if (store) return store;
  // With no store set, a thread-local store is filled again from WorkspaceStore on each call, so a
  // changed workspace setting is picked up and the returned pointer stays valid on this thread.
  static thread_local ZykHelper::FolderStore workspace{std::filesystem::path()};
  workspace = ZykHelper::WorkspaceStore();
  return &workspace;
}

void PersistenceTool::SetParameters(const std::string& folderName, const std::string& componentName,
                                    const std::string& extensionName, TlCommon::PersistDomain persistDomain,
                                    bool refresh) {
  folder = folderName;
  component = componentName;
  extension = extensionName;
  domain = persistDomain;
  // handle is passed on to Update, which does not use it.
  if (refresh) service.Update(handle, domain, true);
}

void PersistenceTool::RebuildFileChoices() {
  fileList.clear();
  // Example: extension "abc" gives suffix ".abc"; "a.abc" is listed, while ".abc" alone (not
  // longer than the suffix) and "a.abcd" are not.
  const std::string suffix = "." + extension;
  if (TlCommon::IPersistStore* s = Store())
    for (const std::string& name : s->List(folder))
      if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        fileList.push_back(name);
  // The previous choice survives if it is still listed; otherwise the first name in the store's
  // order is chosen, or empty when none match.
  const std::string kept = file.Get();
  file.ClearChoices();
  for (const std::string& name : fileList) file.AddChoice(name);
  if (!file.HasChoice(kept)) file = fileList.empty() ? std::string() : fileList.front();
}

std::string PersistenceTool::MissingFolder() const {
  // Only a folder store has a root on disk; any other store reports no missing folder.
  const auto* folderStore = dynamic_cast<const ZykHelper::FolderStore*>(Store());
  if (!folderStore) return {};
  // The folder names its parts with '/': spelt with the system's own separator throughout for the user.
  std::filesystem::path dir;
  try {
    dir = (folderStore->Root() / zApi::SystemPath(folder)).make_preferred();
  } catch (const std::exception&) {
    return folder; // not UTF-8: no folder has that name
  }
  std::error_code error;
  return std::filesystem::is_directory(dir, error) ? std::string() : zApi::PathText(dir);
}

std::string PersistenceTool::CreateFilename() const {
  // Empty when no file is chosen, which Load and Update treat as nothing to do.
  return file.Get().empty() ? std::string() : folder + "/" + file.Get();
}

bool PersistenceTool::MustLoadFile() const {
  // A new choice, or a format change with the same name, calls for a load.
  return !file.Get().empty() && (file.Get() != loadedName || formatChanged);
}

void PersistenceTool::ClearFileName() {
  loadedName.clear();
  fileName = std::string();
}

zStatus PersistenceTool::ProcessOperations() {
  // A Refresh lists the store again before it is handled.
  if (operation.Get() == FileOperation::Refresh) service.Update(handle, domain, true);
  const zStatus result = HandleOperation();
  // Both are reset after every pass, so a one-shot operation is handled once.
  pendingOperation = 0;
  operation1 = false;
  return result;
}

zStatus PersistenceTool::HandleOperation() {
  if (operation.Get() != FileOperation::Normal) {
    pendingOperation = static_cast<int32_t>(operation.Get());
    operation = FileOperation::Normal;
  }
  // Delete takes precedence over loading; after the removal, the next pass loads the new choice if
  // MustLoadFile holds.
  if (pendingOperation == static_cast<int32_t>(FileOperation::Delete)) return service.Update(handle, domain, true);
  if (pendingOperation == static_cast<int32_t>(FileOperation::Load) || MustLoadFile()) return service.Load(handle, domain);
  return pendingOperation;
}

void PersistenceTool::InitPersistDomain(TlCommon::PersistDomain d) { service.Update(handle, d, true); }
void PersistenceTool::LoadPersistDomain(TlCommon::PersistDomain d) { service.Load(handle, d); }

void PersistenceToolAdvanced::SetParameters(const std::vector<std::string>& folderList,
                                            const std::vector<std::string>& componentList,
                                            const std::vector<std::string>& extensionList, int64_t index,
                                            TlCommon::PersistDomain persistDomain) {
  static constexpr const char* origin = "Nd::Tools::PersistenceToolAdvanced::SetParameters";
  // The three lists are parallel: entry i of each describes format i.
  if (folderList.empty() || componentList.size() != folderList.size() || extensionList.size() != folderList.size())
    TL_THROW(zERROR_PARAMETER, origin);
  if (index < 0 || static_cast<uint64_t>(index) >= folderList.size()) TL_THROW(zERROR_PARAMETER, origin);
  folders = folderList;
  components = componentList;
  extensions = extensionList;
  format.ClearOptions();
  // Each format option's value is its list index, so format.Get() indexes extensions directly.
  for (size_t i = 0; i < extensions.size(); ++i) format.AddOption(static_cast<int64_t>(i), extensions[i]);
  format = index;
  formatIndex = index;
  const auto i = static_cast<size_t>(index);
  PersistenceTool::SetParameters(folders[i], components[i], extensions[i], persistDomain, true);
}

std::string PersistenceToolAdvanced::GetExtension() const {
  const int64_t index = format.Get();
  // A format index outside the list gives an empty extension.
  return index >= 0 && static_cast<uint64_t>(index) < extensions.size() ? extensions[static_cast<size_t>(index)]
                                                                         : std::string();
}

} // namespace Nd::Tools

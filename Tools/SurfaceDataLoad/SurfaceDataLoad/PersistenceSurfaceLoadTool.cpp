// The workspace group: the family's operation handling with a load mode that steps through the store.
#include "SurfaceDataLoad.h"
#include "ToolTexts.h"

namespace Nd::Tools {

using Group = SurfaceDataLoad::PersistenceSurfaceLoadTool;

Group::PersistenceSurfaceLoadTool() {
  AddMember(loadMode, "LoadMode", detail::NdText("Load Mode"));
  loadMode.ClearOptions();
  loadMode.AddOption(LoadingMode::ByName, detail::NdText("By Name"));
  loadMode.AddOption(LoadingMode::Continuously, detail::NdText("Continuously"));
}

// Latches a changed operation into pendingOperation and resets the parameter to Normal. It then
// applies a new format entry, restarting the counter in continuous mode, and keeps the counter
// within the list before acting on the pending operation.
zStatus Group::HandleOperation() {
  if (operation.Get() != FileOperation::Normal) {
    pendingOperation = static_cast<int32_t>(operation.Get());
    operation = FileOperation::Normal;
  }
  const bool continuously = loadMode.Get() == LoadingMode::Continuously;
  if (format.Get() != formatIndex) {
    if (continuously) counter = 0;
    formatChanged = true;
    formatIndex = format.Get();
    const auto i = static_cast<size_t>(formatIndex);
    if (formatIndex >= 0 && i < folders.size())
      PersistenceTool::SetParameters(folders[i], components[i], extensions[i], TlCommon::PersistDomain::Workspace, true);
  }
  const auto listed = static_cast<int64_t>(fileList.size());
  if (continuously && (counter < 0 || counter >= listed)) counter = 0;
  lastLoadMode = static_cast<int32_t>(loadMode.Get());

  switch (static_cast<FileOperation>(pendingOperation)) {
  case FileOperation::Normal:
    if (MustLoadFile()) return service.Load(handle, domain);
    return 0;
  case FileOperation::Save:
    operation1 = true;
    service.Update(handle, domain, true);
    return service.Load(handle, domain);
  case FileOperation::Load:
  case FileOperation::Refresh:
    // Takes the file at counter and advances it; with an empty list no file is chosen.
    if (continuously && counter >= 0 && counter < listed) {
      file = fileList[static_cast<size_t>(counter)];
      ++counter;
    }
    return service.Load(handle, domain);
  case FileOperation::Delete:
    return service.Update(handle, domain, true);
  // Any other operation answers its own value as the status.
  default:
    return pendingOperation;
  }
}

} // namespace Nd::Tools

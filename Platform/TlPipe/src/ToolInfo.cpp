// Tool descriptions, the tool plug-in and the process-wide host version text.
#include <algorithm>
#include <mutex>

#include <TlPipe/ITool.h>
#include <TlPipe/IToolHost.h>
#include <TlPipe/ToolInfo.h>
#include <TlPipe/ToolPlugin.h>

namespace TlPipe::Tools {

ITool::~ITool() = default;
IToolHost::~IToolHost() = default;
IToolFactory::~IToolFactory() = default;
ToolPlugin::~ToolPlugin() = default;

namespace {
// Function-local statics are built on first use, so the mutex and the text exist for any caller,
// whatever the order in which other statics are initialised.
std::mutex& HostVersionMutex() {
  static std::mutex mutex;
  return mutex;
}
std::string& HostVersionText() {
  static std::string text;
  return text;
}
} // namespace

// Duplicates are ignored, so adding "A" twice leaves one entry.
void ToolInfo::AddCategory(const std::string& category) {
  if (std::find(categories_.begin(), categories_.end(), category) == categories_.end())
    categories_.push_back(category);
}

// Replaces every existing category with this single one.
void ToolInfo::SetCategory(const std::string& category) { categories_.assign(1, category); }

// The swap installs the new text under the lock without a second copy.
void ToolInfo::SetHostAppVersion(std::string version) {
  std::lock_guard lock(HostVersionMutex());
  HostVersionText().swap(version);
}

// Returns a copy made under the lock, so the caller's string stays intact if another thread sets a
// new version.
std::string ToolInfo::HostAppVersion() {
  std::lock_guard lock(HostVersionMutex());
  return HostVersionText();
}

std::shared_ptr<ToolPlugin> ToolPlugin::Create() { return std::shared_ptr<ToolPlugin>(new ToolPlugin()); }

} // namespace TlPipe::Tools

// The host's workspace store, a folder: item names are relative "/"-separated paths confined to it
// (no absolute names, no "." or ".." parts, no back-slashes, nothing that leads out through a link).
// The folder is $TLPRYX_WORKSPACE, or "C:/TlPryx/Workspace" as zApi maps drive paths.
#pragma once
#include <filesystem>
#include <string>
#include <vector>
#include <TlCommon/IPersist.h>
#include <zApi/zDefs.h>

namespace Nd::ZykHelper {

class zAPI FolderStore : public TlCommon::IPersistStore {
public:
  explicit FolderStore(std::filesystem::path root) : root_(std::move(root)) {}
  bool Exists(const std::string& name) const override;
  zStatus Read(const std::string& name, std::vector<uint8_t>& bytes) const override;
  std::vector<std::string> List(const std::string& folder) const override;
  zStatus Remove(const std::string& name) override;
  // The file of a name inside the folder; empty when the name is refused or leads outside.
  std::filesystem::path Resolve(const std::string& name) const;
  const std::filesystem::path& Root() const { return root_; }

private:
  std::filesystem::path root_;
};

// A name the store accepts: relative parts of a sane length, none empty, "." or "..".
zAPI bool IsConfinedName(const std::string& name);

// The workspace of this process, rooted as described above (read again on every call).
zAPI FolderStore WorkspaceStore();

} // namespace Nd::ZykHelper

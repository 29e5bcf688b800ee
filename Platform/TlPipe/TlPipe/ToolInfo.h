// Description of one registered tool: type, names, categories, batchability and its factory.
#pragma once
#include <memory>
#include <string>
#include <vector>
#include <TlPipe/ToolFactory.h>

namespace TlPipe::Tools {

class zAPI ToolInfo {
public:
  void SetType(std::string type) { type_ = std::move(type); }
  const std::string& Type() const { return type_; }
  void SetDisplayName(std::string name) { displayName_ = std::move(name); }
  const std::string& DisplayName() const { return displayName_; }
  void SetDescription(std::string text) { description_ = std::move(text); }
  const std::string& Description() const { return description_; }
  // A category given twice is kept once. SetCategory replaces the list with one category.
  void AddCategory(const std::string& category);
  void SetCategory(const std::string& category);
  const std::vector<std::string>& Categories() const { return categories_; }
  void SetBatchability(bool batchable) { batchable_ = batchable; }
  bool Batchability() const { return batchable_; }
  void SetFactory(std::shared_ptr<IToolFactory> factory) { factory_ = std::move(factory); }
  const std::shared_ptr<IToolFactory>& Factory() const { return factory_; }

  // The host application's version text, one for the whole process (thread-safe).
  static void SetHostAppVersion(std::string version);
  static std::string HostAppVersion();

private:
  std::string type_;
  std::string displayName_;
  std::string description_;
  std::vector<std::string> categories_;
  bool batchable_ = false;
  std::shared_ptr<IToolFactory> factory_;
};

} // namespace TlPipe::Tools

// The update configuration the manager hands to the injector.
#pragma once
#include <string>
#include <vector>

namespace TlAddOn {

struct UpdateConfig {
  std::string outputPrefix;
  std::string stockPackage; // written only when not empty
  std::vector<std::string> packagesToRemove;
  std::vector<std::string> packagesToLoad;
};

// The document: an XML declaration, then the root with its children in order, without indentation.
std::string UpdateConfigXml(const UpdateConfig& config);

} // namespace TlAddOn

/*
 * Turns an UpdateConfig into XML text with pugixml: fixed element names under an
 * UpdatePackageConfig root, with each value as element text.
 */
#include "UpdateConfig.h"

#include <pugixml.hpp>
#include <sstream>

namespace TlAddOn {

namespace {

// Adds <name>text</name> under parent. pugixml escapes characters such as < and & when the
// document is saved.
void AddText(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).append_child(pugi::node_pcdata).set_value(text.c_str());
}

} // namespace

std::string UpdateConfigXml(const UpdateConfig& config) {
  pugi::xml_document doc;
  pugi::xml_node declaration = doc.append_child(pugi::node_declaration);
  declaration.append_attribute("version") = "1.0";
  declaration.append_attribute("encoding") = "UTF-8";
  pugi::xml_node root = doc.append_child("UpdatePackageConfig");
  AddText(root, "OutputPrefix", config.outputPrefix);
  // The one stock package sits inside a StockPackages element, and both elements are left out when
  // the string is empty.
  if (!config.stockPackage.empty()) AddText(root.append_child("StockPackages"), "StockPackage", config.stockPackage);
  // Both lists use the element name ZykPkg, and the removals are written before the loads.
  if (!config.packagesToRemove.empty()) {
    pugi::xml_node list = root.append_child("ZykPkgsToRemove");
    for (const std::string& name : config.packagesToRemove) AddText(list, "ZykPkg", name);
  }
  if (!config.packagesToLoad.empty()) {
    pugi::xml_node list = root.append_child("ZykPkgsToLoad");
    for (const std::string& path : config.packagesToLoad) AddText(list, "ZykPkg", path);
  }
  std::ostringstream out;
  doc.save(out, "", pugi::format_raw, pugi::encoding_utf8);
  return out.str();
}

} // namespace TlAddOn

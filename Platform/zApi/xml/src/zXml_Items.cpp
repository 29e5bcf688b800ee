// Items: finding, walking, reading and editing elements.
#include <string_view>
#include <zApi/zString.h>

#include "XmlDocument.h"

using zXmlDetail::Document;
using zXmlDetail::Element;
using zXmlDetail::Item;

namespace {

pugi::xml_node FirstElement(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.next_sibling();
  return node;
}

pugi::xml_node FirstElementNamed(pugi::xml_node parent, std::string_view name) {
  for (pugi::xml_node n = FirstElement(parent.first_child()); n; n = FirstElement(n.next_sibling()))
    if (name == n.name()) return n;
  return {};
}

// The node a lookup starts from: the given element, or the document for a null item.
bool Parent(zXmlStruct* doc, zXmlItem item, pugi::xml_node& parent) {
  if (!doc) return false;
  parent = item ? Element(doc, item) : pugi::xml_node(doc->doc);
  return static_cast<bool>(parent);
}

} // namespace

zStatus zXml_FindRoot(zXml xml, zXmlItem* root) {
  zXmlStruct* doc = Document(xml);
  if (!doc || !root) return zERROR_PARAMETER;
  pugi::xml_node element = doc->doc.document_element();
  if (!element) return zERROR_NOT_FOUND;
  *root = Item(element);
  return zOK;
}

zStatus zXml_FindChild(zXml xml, zXmlItem parent, const char* name, zXmlItem* child) {
  pugi::xml_node from;
  if (!Parent(Document(xml), parent, from) || !name || !child) return zERROR_PARAMETER;
  pugi::xml_node found = FirstElementNamed(from, name);
  if (!found) return zERROR_NOT_FOUND;
  *child = Item(found);
  return zOK;
}

zStatus zXml_FindPath(zXml xml, zXmlItem from, const char* path, zXmlItem* item) {
  pugi::xml_node node;
  if (!Parent(Document(xml), from, node) || !path || !*path || !item) return zERROR_PARAMETER;
  std::string_view rest(path);
  while (!rest.empty()) {
    const size_t slash = rest.find('/');
    const std::string_view step = rest.substr(0, slash);
    if (step.empty()) return zERROR_PARAMETER;
    node = FirstElementNamed(node, step);
    if (!node) return zERROR_NOT_FOUND;
    rest = slash == std::string_view::npos ? std::string_view() : rest.substr(slash + 1);
  }
  *item = Item(node);
  return zOK;
}

zXmlItem zXml_FirstChild(zXml xml, zXmlItem parent) {
  pugi::xml_node from;
  if (!Parent(Document(xml), parent, from)) return nullptr;
  pugi::xml_node first = FirstElement(from.first_child());
  return first ? Item(first) : nullptr;
}

zXmlItem zXml_NextSibling(zXml xml, zXmlItem item) {
  pugi::xml_node node = Element(Document(xml), item);
  if (!node) return nullptr;
  pugi::xml_node next = FirstElement(node.next_sibling());
  return next ? Item(next) : nullptr;
}

const char* zXml_ItemName(zXml xml, zXmlItem item) {
  pugi::xml_node node = Element(Document(xml), item);
  return node ? node.name() : "";
}

zStatus zXml_ItemText(zXml xml, zXmlItem item, char* out, zSize capacity) {
  pugi::xml_node node = Element(Document(xml), item);
  if (!node || !out) return zERROR_PARAMETER;
  return zStrCopy(out, capacity, node.text().get());
}

zStatus zXml_SetItemText(zXml xml, zXmlItem item, const char* text) {
  pugi::xml_node node = Element(Document(xml), item);
  if (!node || !text) return zERROR_PARAMETER;
  return node.text().set(text) ? zOK : zERROR_MEMORY;
}

zBool zXml_HasAttribute(zXml xml, zXmlItem item, const char* name) {
  pugi::xml_node node = Element(Document(xml), item);
  return node && name && node.attribute(name);
}

zStatus zXml_Attribute(zXml xml, zXmlItem item, const char* name, char* out, zSize capacity) {
  pugi::xml_node node = Element(Document(xml), item);
  if (!node || !name || !out) return zERROR_PARAMETER;
  pugi::xml_attribute attr = node.attribute(name);
  if (!attr) {
    if (capacity) out[0] = '\0';
    return zERROR_NOT_FOUND;
  }
  return zStrCopy(out, capacity, attr.value());
}

zStatus zXml_SetAttribute(zXml xml, zXmlItem item, const char* name, const char* value) {
  pugi::xml_node node = Element(Document(xml), item);
  if (!node || !name || !*name || !value) return zERROR_PARAMETER;
  pugi::xml_attribute attr = node.attribute(name);
  if (!attr) attr = node.append_attribute(name);
  return attr && attr.set_value(value) ? zOK : zERROR_MEMORY;
}

zStatus zXml_AddItem(zXml xml, zXmlItem parent, const char* name, zXmlItem* item) {
  zXmlStruct* doc = Document(xml);
  pugi::xml_node to;
  if (!Parent(doc, parent, to) || !name || !*name || !item) return zERROR_PARAMETER;
  if (!parent && doc->doc.document_element()) return zERROR_PARAMETER;
  pugi::xml_node added = to.append_child(name);
  if (!added) return zERROR_MEMORY;
  *item = Item(added);
  return zOK;
}

zStatus zXml_CopyItem(zXml dst, zXmlItem parent, zXml src, zXmlItem item, zXmlItem* copy) {
  zXmlStruct* to = Document(dst);
  pugi::xml_node into;
  pugi::xml_node from = Element(Document(src), item);
  if (!Parent(to, parent, into) || !from || !copy) return zERROR_PARAMETER;
  if (!parent && to->doc.document_element()) return zERROR_PARAMETER;
  // Copying an element into itself or its own subtree would never end.
  for (pugi::xml_node n = into; n; n = n.parent())
    if (n == from) return zERROR_PARAMETER;
  pugi::xml_node added = into.append_copy(from);
  if (!added) return zERROR_MEMORY;
  *copy = Item(added);
  return zOK;
}

zStatus zXml_DeleteItem(zXml xml, zXmlItem item) {
  pugi::xml_node node = Element(Document(xml), item);
  if (!node) return zERROR_PARAMETER;
  return node.parent().remove_child(node) ? zOK : zFAIL;
}

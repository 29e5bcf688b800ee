// The document object behind a zXml handle, shared by the document and item files.
#pragma once
#include <pugixml.hpp>
#include <zApi/zXml.h>

struct zXmlStruct final : zObjectStruct {
  zXmlStruct() : zObjectStruct(zKIND_OTHER) {}
  pugi::xml_document doc;
  // Saved in the encoding the document was read in.
  pugi::xml_encoding encoding = pugi::encoding_utf8;
};

namespace zXmlDetail {

inline zXmlStruct* Document(zXml xml) { return dynamic_cast<zXmlStruct*>(xml); }

// An element of this document, or an empty node for a null or foreign handle.
inline pugi::xml_node Element(zXmlStruct* doc, zXmlItem item) {
  if (!doc || !item) return {};
  pugi::xml_node node(reinterpret_cast<pugi::xml_node_struct*>(item));
  if (node.type() != pugi::node_element || node.root() != doc->doc) return {};
  return node;
}

inline zXmlItem Item(pugi::xml_node node) { return reinterpret_cast<zXmlItem>(node.internal_object()); }

} // namespace zXmlDetail

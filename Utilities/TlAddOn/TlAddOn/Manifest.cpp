/*
 * Reads a package or source manifest with pugixml into MyData rows, walking the elements in
 * document order without recursion. A "name" attribute on ZykApp starts a row, Platform sets its
 * platform, and each File element appends a file record whose Source and Destination texts and
 * type and version attributes fill it. The last BeVersion text becomes the version of rows created
 * after it, and for a source it is also reported as the firmware version. Result codes: 1 source
 * file missing, 2 other file missing, 3 unreadable or unparsable XML, 4 an element needing a row
 * or file before one exists.
 */
#include "Manifest.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <optional>
#include <pugixml.hpp>

#include "Rules.h"
#include "WholeFile.h"

namespace TlAddOn {

namespace {

// The next node in document order below `root`, or an empty node after the last one.
pugi::xml_node NextInOrder(pugi::xml_node node, const pugi::xml_node& root) {
  // This is a pre-order step: first child, otherwise the nearest next sibling of the node or an
  // ancestor, never climbing past `root`. After a's last descendant in <r><a><b/></a><c/></r> it
  // yields c.
  if (node.first_child()) return node.first_child();
  while (node && node != root && !node.next_sibling()) node = node.parent();
  if (!node || node == root) return {};
  return node.next_sibling();
}

// The concatenated text of an element and its descendants.
void AppendText(const pugi::xml_node& element, std::string& out) {
  // Passing the element as root confines the walk to its descendants, so sibling text is never
  // included.
  for (pugi::xml_node node = NextInOrder(element, element); node; node = NextInOrder(node, element))
    if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) out += node.value();
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// Thrown when an element or attribute needs a row or file record that has not been created yet.
struct Misplaced {};

class Walk {
public:
  Walk(ManifestKind kind, const ManifestContext& context, ManifestRead& out) : kind_(kind), context_(context), out_(out) {}

  void Element(const pugi::xml_node& node) {
    const char* name = node.name();
    const char* parent = node.parent().name();
    // Each BeVersion replaces the version; rows already created keep the value they copied.
    if (std::strcmp(name, "BeVersion") == 0) {
      version_.clear();
      AppendText(node, version_);
      if (kind_ == ManifestKind::Source) out_.firmwareVersion = version_;
    } else if (std::strcmp(name, "Source") == 0 && std::strcmp(parent, "File") == 0) {
      LastFile().source.clear();
      AppendText(node, LastFile().source);
    } else if (std::strcmp(name, "Destination") == 0 && std::strcmp(parent, "File") == 0) {
      LastFile().destination.clear();
      AppendText(node, LastFile().destination);
    }
    // A File's record exists before any of its attributes is read, whatever their order.
    if (std::strcmp(name, "File") == 0) LastRow().files.emplace_back();
    for (pugi::xml_attribute attribute : node.attributes()) Attribute(name, attribute);
  }

private:
  void Attribute(const char* element, const pugi::xml_attribute& attribute) {
    const char* key = attribute.name();
    const std::string value = attribute.value();
    if (std::strcmp(element, "ZykApp") == 0 && std::strcmp(key, "name") == 0) {
      MyData row;
      row.toolName = value;
      row.packagePath = context_.packagePath;
      row.version = version_;
      const size_t dot = context_.packagePath.rfind('.');
      // ".TAR" lowers to "tar". Package rows are labelled by file name with installed 0; anything
      // else takes the caller's label with installed 1, the mark the dialog uses to drop source
      // rows on reload.
      if (dot != std::string::npos && Lower(context_.packagePath.substr(dot + 1)) == "tar") {
        row.sourceLabel = PackageFileName(context_.packagePath);
        row.installed = 0;
      } else {
        row.sourceLabel = context_.sourceLabel;
        row.installed = 1;
      }
      out_.rows.push_back(std::move(row));
    } else if (std::strcmp(element, "Platform") == 0 && std::strcmp(key, "name") == 0) {
      LastRow().platform = value;
    } else if (std::strcmp(element, "File") == 0 && std::strcmp(key, "type") == 0) {
      LastFile().type = value;
      // Only the exact type "ExtLib" marks a file as external.
      LastFile().external = value == "ExtLib" ? 1 : 0;
    } else if (std::strcmp(element, "File") == 0 && std::strcmp(key, "version") == 0) {
      LastFile().version = value;
    }
  }

  MyData& LastRow() {
    if (out_.rows.empty()) throw Misplaced{};
    return out_.rows.back();
  }
  InfLib& LastFile() {
    MyData& row = LastRow();
    if (row.files.empty()) throw Misplaced{};
    return row.files.back();
  }

  ManifestKind kind_;
  const ManifestContext& context_;
  ManifestRead& out_;
  std::string version_;
};

ManifestRead WalkDocument(const pugi::xml_document& doc, ManifestKind kind, const ManifestContext& context) {
  ManifestRead out;
  Walk walk(kind, context, out);
  try {
    // Document order without recursion: a deep document cannot exhaust the stack.
    for (pugi::xml_node node = NextInOrder(doc, doc); node; node = NextInOrder(node, doc))
      if (node.type() == pugi::node_element) walk.Element(node);
  } catch (const Misplaced&) {
    // Rows read before the out-of-place element are kept alongside result 4.
    out.result = 4;
  }
  return out;
}

} // namespace

ManifestRead ParseManifest(const std::string& xmlText, ManifestKind kind, const ManifestContext& context) {
  pugi::xml_document doc;
  if (!doc.load_buffer(xmlText.data(), xmlText.size())) {
    ManifestRead failed;
    failed.result = 3;
    return failed;
  }
  return WalkDocument(doc, kind, context);
}

ManifestRead LoadXmlFile(const std::string& path, ManifestKind kind, const ManifestContext& context) {
  // A missing file gives 1 for a source and 2 otherwise, with no rows.
  if (!IsRegularFile(path)) {
    ManifestRead missing;
    missing.result = kind == ManifestKind::Source ? 1 : 2;
    return missing;
  }
  const std::optional<std::string> text = ReadWholeFile(path);
  pugi::xml_document doc;
  // A file that cannot be read is reported like bad XML, as result 3.
  if (!text || !doc.load_buffer(text->data(), text->size())) {
    ManifestRead failed;
    failed.result = 3;
    return failed;
  }
  return WalkDocument(doc, kind, context);
}

} // namespace TlAddOn

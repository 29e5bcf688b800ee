// Documents: construct, parse, serialise.
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <system_error>
#include <zApi/zFile.h>
#include <zApi/zPath.h>
#include <zApi/zString.h>
#include <zApi/zSystemPath.h>

#include "XmlDocument.h"

using zXmlDetail::Document;

namespace {

// Declarations, comments, processing instructions and the doctype are kept as nodes of the tree,
// so a later save writes them back.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_declaration | pugi::parse_comments | pugi::parse_pi | pugi::parse_doctype;
// Save adds no declaration of its own: only one held as a node is written, which Parse keeps
// through parse_declaration and zXml_Construct adds explicitly.
constexpr unsigned kFormat = pugi::format_indent | pugi::format_no_declaration;

struct ObjectDestroy {
  void operator()(zObject obj) const { zObject_Destroy(obj); }
};
using ObjectPtr = std::unique_ptr<zObjectStruct, ObjectDestroy>;

// A zero among the first two bytes, or a UTF-16 byte order mark, marks wide input, where zero
// bytes are part of the characters; e.g. UTF-16LE "<a" begins 0x3C 0x00.
bool LooksWide(const unsigned char* p, zSize size) {
  if (size < 2) return false;
  return p[0] == 0 || p[1] == 0 || (p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF);
}

// XML allows no NUL character, neither raw nor as a reference; the parser would take it and cut the
// text there, so such a document is refused as malformed.
bool HoldsNul(const unsigned char* p, zSize size) {
  if (!LooksWide(p, size) && std::memchr(p, 0, size)) return true;
  // Finds references whose digits are all zero, with at least one digit and a closing ';': for
  // "&#x00;" j passes 'x', reads "00" and stops on ';'; "&#;" and "&#x;" have no digits and pass.
  for (zSize i = 0; i + 1 < size; ++i) {
    if (p[i] != '&' || p[i + 1] != '#') continue;
    zSize j = i + 2;
    const bool hex = j < size && (p[j] == 'x' || p[j] == 'X');
    if (hex) ++j;
    const zSize digitsStart = j;
    bool allZero = true;
    while (j < size && (hex ? std::isxdigit(p[j]) : std::isdigit(p[j]))) {
      if (p[j] != '0') allZero = false;
      ++j;
    }
    if (j > digitsStart && j < size && p[j] == ';' && allZero) return true;
  }
  return false;
}

// Per thread, so concurrent parses keep their own reason; Parse and zXml_Load clear it first, and
// only Failed sets it.
thread_local std::string t_lastError;

zStatus Failed(zStatus status, std::string reason) {
  t_lastError = std::move(reason);
  return status;
}

// The 1-based line of a byte offset.
size_t LineAt(const unsigned char* bytes, size_t size, ptrdiff_t offset) {
  const size_t end = offset < 0 ? 0 : std::min(size, static_cast<size_t>(offset));
  size_t line = 1;
  for (size_t i = 0; i < end; ++i) line += bytes[i] == '\n';
  return line;
}

zStatus Parse(zXml* xml, const void* data, zSize size) {
  t_lastError.clear();
  // A null pointer is allowed only with size 0, which pugixml parses as an empty buffer.
  if (!xml || (!data && size)) return Failed(zERROR_PARAMETER, "no document given");
  const auto* bytes = static_cast<const unsigned char*>(data);
  if (size && HoldsNul(bytes, size)) return Failed(zERROR_FORMAT, "not well-formed XML: it holds a zero byte");
  // Parsed into a fresh object owned by unique_ptr, so a failed parse frees it and leaves *xml
  // unchanged.
  auto doc = std::unique_ptr<zXmlStruct>(new (std::nothrow) zXmlStruct());
  if (!doc) return Failed(zERROR_MEMORY, "out of memory");
  const pugi::xml_parse_result result = doc->doc.load_buffer(data, size, kParseOptions);
  if (result.status == pugi::status_out_of_memory) return Failed(zERROR_MEMORY, "out of memory");
  if (!result) {
    std::string description = result.description();
    // Lower-cased so the description reads on after the colon.
    if (!description.empty()) description[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(description[0])));
    return Failed(zERROR_FORMAT, "not well-formed XML at line " + std::to_string(LineAt(bytes, size, result.offset)) +
                                     ": " + description);
  }
  // Kept so Serialise writes the document back in the encoding it was read in.
  doc->encoding = result.encoding;
  *xml = doc.release();
  return zOK;
}

// Collects what pugixml saves into one string.
struct StringWriter final : pugi::xml_writer {
  std::string text;
  void write(const void* data, size_t size) override { text.append(static_cast<const char*>(data), size); }
};

bool Serialise(zXmlStruct* doc, std::string& out) {
  // A failed append throws bad_alloc, which callers turn into zERROR_MEMORY.
  try {
    StringWriter writer;
    doc->doc.save(writer, "  ", kFormat, doc->encoding);
    out = std::move(writer.text);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

} // namespace

// The allocator is not used; the declaration is a real node because kFormat makes save add none.
zStatus zXml_Construct(zXml* xml, zAlloc) {
  if (!xml) return zERROR_PARAMETER;
  auto doc = std::unique_ptr<zXmlStruct>(new (std::nothrow) zXmlStruct());
  if (!doc) return zERROR_MEMORY;
  pugi::xml_node decl = doc->doc.append_child(pugi::node_declaration);
  decl.append_attribute("version") = "1.0";
  decl.append_attribute("encoding") = "UTF-8";
  *xml = doc.release();
  return zOK;
}

zStatus zXml_Load(zXml* xml, const char* platformPath, zAlloc) {
  t_lastError.clear();
  if (!xml || !platformPath || !*platformPath) return Failed(zERROR_PARAMETER, "no file named");
  // A native path longer than this buffer makes zPath_ToNative fail, and its status is returned.
  char path[4096];
  if (const zStatus status = zPath_ToNative(platformPath, path, sizeof path); status != zOK)
    return Failed(status, "not a usable path");
  // Only a regular file is read: anything else (a folder, a pipe) is refused before it is opened.
  std::error_code error;
  std::filesystem::file_status found;
  try {
    found = std::filesystem::status(zApi::SystemPath(path), error);
  } catch (const std::bad_alloc&) {
    return Failed(zERROR_MEMORY, "out of memory");
  } catch (...) {
    return Failed(zERROR_PARAMETER, "not a usable path");
  }
  // Tested before the error code, so a missing file gives zERROR_NOT_FOUND rather than zERROR_IO.
  if (found.type() == std::filesystem::file_type::not_found)
    return Failed(zERROR_NOT_FOUND, std::make_error_code(std::errc::no_such_file_or_directory).message());
  if (error) return Failed(zERROR_IO, error.message());
  if (found.type() != std::filesystem::file_type::regular) return Failed(zERROR_IO, "not a regular file");
  zArray1 loaded = nullptr;
  if (const zStatus status = zFile_Load(path, &loaded, nullptr); status != zOK)
    return Failed(status, std::strerror(errno));
  // Frees the loaded bytes once Parse returns, whatever its result.
  const ObjectPtr data(loaded);
  return Parse(xml, zArray1_Data(data.get()), zArray1_Count(data.get()));
}

// The pointer stays valid until this thread's next parse or load clears or replaces the text.
const char* zXml_LastError(void) { return t_lastError.c_str(); }

zStatus zXml_LoadBytes(zXml* xml, const void* data, zSize size, zAlloc) { return Parse(xml, data, size); }

// The text ends at its first zero byte, so the NUL check never sees it.
zStatus zXml_FromText(zXml* xml, const char* text, zAlloc) {
  if (!text) return zERROR_PARAMETER;
  return Parse(xml, text, std::strlen(text));
}

zStatus zXml_Save(zXml xml, const char* path) {
  zXmlStruct* doc = Document(xml);
  if (!doc || !path || !*path) return zERROR_PARAMETER;
  std::string text;
  if (!Serialise(doc, text)) return zERROR_MEMORY;
  return zFile_Save(path, text.data(), text.size());
}

// On any failure *bytes is left unchanged; the array is built with the caller's allocator.
zStatus zXml_SaveBytes(zXml xml, zArray1* bytes, zAlloc alloc) {
  zXmlStruct* doc = Document(xml);
  if (!doc || !bytes) return zERROR_PARAMETER;
  std::string text;
  if (!Serialise(doc, text)) return zERROR_MEMORY;
  zArray1 arr = nullptr;
  const zStatus status = zArray1_Construct(&arr, z8u_Type(), text.size(), alloc);
  if (status != zOK) return status;
  if (!text.empty()) std::memcpy(zArray1_Data(arr), text.data(), text.size());
  *bytes = arr;
  return zOK;
}

// True only for objects made by this file's constructors, as the dynamic_cast accepts nothing
// else.
zBool zXml_Is(zObject obj) { return Document(obj) != nullptr; }

// Meshes of the external file list, read with Assimp (STL in ASCII and binary, OBJ, PLY) and kept on
// the element as one triangle list for scanning.
//
// The importer trusts what a file declares: a PLY header's counts are allocated before a byte of the
// body is read, and a header it cannot follow can keep it busy for ever. So every file is first read
// through here: its size and its counts of vertices and triangles against the limits below, each
// count against the bytes present, and its structure as far as the importer relies on it. Only a
// file that passes reaches the importer, which may open no other file.
#include <ZykTopoGeomLib/ZykElement.h>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>
#include <assimp/DefaultIOSystem.h>
#include <assimp/Importer.hpp>
#include <assimp/postprocess.h>
#include <assimp/scene.h>
#include "Api.h"
#include "FileIO.h"

using namespace ZykTopo;

namespace {

// The limits stated in docs/tools.md.
constexpr uint64_t kMaxFileBytes = uint64_t{256} << 20;
constexpr uint64_t kMaxVertices = 4'000'000;
constexpr uint64_t kMaxTriangles = 4'000'000;
constexpr size_t kMaxLine = 64u << 10;

// Why a file is refused, and the status that says so.
struct Refusal {
  zStatus status = zOK;
  std::string text;
};
Refusal Malformed(std::string text) { return {zERROR_FORMAT, std::move(text)}; }
Refusal TooLarge(std::string text) { return {zERROR_BUFFER_SIZE, std::move(text)}; }
std::string Count(uint64_t n) { return std::to_string(n); }

// A file read front to back in blocks: lines, whitespace-separated words or raw bytes.
class Reader {
public:
  explicit Reader(const std::filesystem::path& path) : buffer_(64u << 10) {
    if (!path.empty()) file_.open(path, std::ios::in | std::ios::binary);
  }
  bool IsOpen() const { return file_.is_open(); }
  uint64_t Offset() const { return consumed_ + pos_; }

  // The next line without its end ('\n', and a '\r' before it); false at the end of the file or when
  // the line is longer than kMaxLine (`tooLong` then).
  bool Line(std::string& line, bool& tooLong) {
    line.clear();
    tooLong = false;
    int c = Get();
    if (c < 0) return false;
    for (; c >= 0 && c != '\n'; c = Get()) {
      if (line.size() == kMaxLine) {
        tooLong = true;
        return false;
      }
      line.push_back(static_cast<char>(c));
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  // Reads `n` bytes into `out` (null: skips them); false when the file ends first.
  bool Bytes(uint8_t* out, uint64_t n) {
    while (n > 0) {
      if (pos_ == end_ && !Fill()) return false;
      const size_t take = static_cast<size_t>(std::min<uint64_t>(n, end_ - pos_));
      if (out != nullptr) {
        std::memcpy(out, buffer_.data() + pos_, take);
        out += take;
      }
      pos_ += take;
      n -= take;
    }
    return true;
  }

private:
  int Get() {
    if (pos_ == end_ && !Fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_++]);
  }
  bool Fill() {
    if (!file_.is_open()) return false;
    consumed_ += end_;
    pos_ = 0;
    const std::streamsize n = file_.sgetn(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
    end_ = n > 0 ? static_cast<size_t>(n) : 0;
    return end_ > 0;
  }

  std::filebuf file_;
  std::vector<char> buffer_;
  size_t pos_ = 0, end_ = 0;
  uint64_t consumed_ = 0;
};

// Whitespace-separated words of a line.
std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  size_t pos = 0;
  while (true) {
    pos = line.find_first_not_of(" \t\r\f\v", pos);
    if (pos == std::string_view::npos) return words;
    const size_t end = std::min(line.find_first_of(" \t\r\f\v", pos), line.size());
    words.push_back(line.substr(pos, end - pos));
    pos = end;
  }
}

bool FiniteNumber(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  return error == std::errc() && end == word.data() + word.size() && std::isfinite(value);
}

template <class T> std::optional<T> WholeNumber(std::string_view word) {
  if (!word.empty() && word.front() == '+') word.remove_prefix(1);
  T value{};
  const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
  if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
  return value;
}

// Counts against the limits, for every format.
std::optional<Refusal> OverLimits(uint64_t vertices, uint64_t triangles) {
  if (vertices > kMaxVertices)
    return TooLarge("it has " + Count(vertices) + " vertices, more than the " + Count(kMaxVertices) + " the engine takes");
  if (triangles > kMaxTriangles)
    return TooLarge("it has " + Count(triangles) + " triangles, more than the " + Count(kMaxTriangles) + " the engine takes");
  return std::nullopt;
}

// ---- STL ----------------------------------------------------------------------------------------

// An ASCII STL, word by word: solids of facets of three vertices each, as the importer expects them.
Refusal CheckAsciiStl(Reader& in) {
  std::string line;
  bool tooLong = false;
  uint64_t lineNo = 0, triangles = 0;
  std::vector<std::string_view> pending; // words of the current line not yet taken
  size_t next = 0;
  auto word = [&](std::string_view& out) {
    while (next == pending.size()) {
      if (!in.Line(line, tooLong)) return false;
      ++lineNo;
      pending = Words(line);
      next = 0;
    }
    out = pending[next++];
    return true;
  };
  auto expect = [&](std::string_view keyword) {
    std::string_view w;
    return word(w) && w == keyword;
  };
  auto numbers = [&] {
    std::string_view w;
    for (int i = 0; i < 3; ++i)
      if (!word(w) || !FiniteNumber(w)) return false;
    return true;
  };
  auto where = [&] { return "line " + Count(lineNo) + " "; };
  bool inSolid = false;
  for (std::string_view w; word(w);) {
    if (!inSolid) {
      if (w != "solid") return Malformed(where() + "does not begin a solid");
      next = pending.size(); // the rest of the line is the solid's name
      inSolid = true;
      continue;
    }
    if (w == "endsolid") {
      next = pending.size();
      inSolid = false;
      continue;
    }
    if (w != "facet" || !expect("normal") || !numbers() || !expect("outer") || !expect("loop"))
      return Malformed(where() + "is not the start of a facet with its normal");
    for (int v = 0; v < 3; ++v)
      if (!expect("vertex") || !numbers()) return Malformed(where() + "is not a vertex of three finite numbers");
    if (!expect("endloop") || !expect("endfacet")) return Malformed(where() + "does not end a facet of three vertices");
    if (++triangles > kMaxTriangles) return *OverLimits(0, triangles);
  }
  if (tooLong) return Malformed("line " + Count(lineNo + 1) + " is longer than " + Count(kMaxLine) + " bytes");
  if (inSolid) return Malformed("it ends inside a solid");
  if (triangles == 0) return Malformed("the file holds no triangle");
  return {};
}

// A binary STL, told apart as the importer does: by a size that fits its triangle count exactly.
// Nothing when the file is no binary STL.
std::optional<Refusal> CheckBinaryStl(Reader& in, uint64_t size) {
  std::array<uint8_t, 84> head{};
  if (size < head.size() || !in.Bytes(head.data(), head.size())) return std::nullopt;
  const uint32_t count = static_cast<uint32_t>(head[80]) | static_cast<uint32_t>(head[81]) << 8 |
                         static_cast<uint32_t>(head[82]) << 16 | static_cast<uint32_t>(head[83]) << 24;
  if (size != head.size() + uint64_t{50} * count) return std::nullopt;
  if (count == 0) return Malformed("the file holds no triangle");
  if (auto over = OverLimits(0, count)) return *over;
  return Refusal{};
}

// ---- OBJ ----------------------------------------------------------------------------------------

// An index of a face, line or point statement: 1-based from the front, negative from the back.
bool IndexIn(std::string_view word, uint64_t have) {
  const auto index = WholeNumber<int64_t>(word);
  if (!index || *index == 0) return false;
  return *index > 0 ? static_cast<uint64_t>(*index) <= have : static_cast<uint64_t>(-*index) <= have;
}

// An OBJ file, line by line: the statements the importer reads for geometry and what it skips; a
// face, line or point refers only to vertices (and texture coordinates, normals) given before it.
Refusal CheckObj(Reader& in) {
  std::string line;
  bool tooLong = false;
  uint64_t lineNo = 0, vertices = 0, textures = 0, normals = 0, triangles = 0;
  while (in.Line(line, tooLong)) {
    ++lineNo;
    const std::vector<std::string_view> words = Words(line);
    if (words.empty() || words[0].front() == '#') continue;
    const std::string_view key = words[0];
    const size_t args = words.size() - 1;
    const std::string where = "line " + Count(lineNo) + " ";
    auto allNumbers = [&] {
      for (size_t i = 1; i < words.size(); ++i)
        if (!FiniteNumber(words[i])) return false;
      return true;
    };
    if (key == "v") {
      if (args < 3 || args > 7 || !allNumbers()) return Malformed(where + "is not a vertex of three to seven finite numbers");
      ++vertices;
    } else if (key == "vt" || key == "vp") {
      if (args < 1 || args > 3 || !allNumbers()) return Malformed(where + "is not a coordinate of one to three finite numbers");
      ++textures;
    } else if (key == "vn") {
      if (args != 3 || !allNumbers()) return Malformed(where + "is not a normal of three finite numbers");
      ++normals;
    } else if (key == "f" || key == "l" || key == "p") {
      if (args < (key == "f" ? 3u : key == "l" ? 2u : 1u)) return Malformed(where + "has too few corners");
      for (size_t i = 1; i < words.size(); ++i) {
        const std::string_view ref = words[i];
        const size_t slash = ref.find('/');
        const size_t slash2 = slash == std::string_view::npos ? slash : ref.find('/', slash + 1);
        const std::string_view v = ref.substr(0, slash);
        const std::string_view t = slash == std::string_view::npos ? "" : ref.substr(slash + 1, slash2 - slash - 1);
        const std::string_view n = slash2 == std::string_view::npos ? "" : ref.substr(slash2 + 1);
        const bool ok = IndexIn(v, vertices) && (t.empty() || IndexIn(t, textures)) &&
                        (n.empty() || IndexIn(n, normals)) &&
                        (slash2 == std::string_view::npos || ref.find('/', slash2 + 1) == std::string_view::npos);
        if (!ok) return Malformed(where + "refers to " + std::string(ref) + ", which the file does not give before it");
      }
      if (key == "f") triangles += args - 2;
    } else if (key != "o" && key != "g" && key != "s" && key != "usemtl" && key != "mtllib") {
      return Malformed(where + "is no statement of a mesh ('" + std::string(key.substr(0, 40)) + "')");
    }
    if (auto over = OverLimits(vertices, triangles)) return *over;
  }
  if (tooLong) return Malformed("line " + Count(lineNo + 1) + " is longer than " + Count(kMaxLine) + " bytes");
  if (triangles == 0) return Malformed("the file holds no triangle");
  return {};
}

// ---- PLY ----------------------------------------------------------------------------------------

struct PlyType {
  std::string_view name;
  uint8_t size;
  bool integer;
  bool isSigned;
};
constexpr PlyType kPlyTypes[] = {
    {"char", 1, true, true},      {"uchar", 1, true, false},   {"short", 2, true, true},    {"ushort", 2, true, false},
    {"int", 4, true, true},       {"uint", 4, true, false},    {"float", 4, false, true},   {"double", 8, false, true},
    {"int8", 1, true, true},      {"uint8", 1, true, false},   {"int16", 2, true, true},    {"uint16", 2, true, false},
    {"int32", 4, true, true},     {"uint32", 4, true, false},  {"float32", 4, false, true}, {"float64", 8, false, true}};

const PlyType* FindPlyType(std::string_view name) {
  for (const PlyType& t : kPlyTypes)
    if (t.name == name) return &t;
  return nullptr;
}

struct PlyProperty {
  std::string name;
  const PlyType* type = nullptr;
  const PlyType* countType = nullptr; // a list when set
};
struct PlyElement {
  std::string name;
  uint64_t count = 0;
  std::vector<PlyProperty> properties;
};
enum class PlyFormat { Ascii, Little, Big };

// A value of `type` in the file's byte order, as a whole number (integers) or a double.
double PlyValue(const uint8_t* p, const PlyType& type, PlyFormat format) {
  uint64_t bits = 0;
  for (size_t i = 0; i < type.size; ++i) {
    const size_t at = format == PlyFormat::Little ? type.size - 1 - i : i;
    bits = bits << 8 | p[at];
  }
  if (!type.integer) {
    if (type.size == 4) {
      float f;
      const auto b = static_cast<uint32_t>(bits);
      std::memcpy(&f, &b, 4);
      return f;
    }
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
  }
  if (type.isSigned && type.size < 8 && (bits >> (8 * type.size - 1)) != 0) // sign-extended
    return -static_cast<double>((uint64_t{1} << (8 * type.size)) - bits);
  return static_cast<double>(bits);
}

bool IsFaceList(const PlyElement& e, const PlyProperty& p) {
  return e.name == "face" && p.countType != nullptr && (p.name == "vertex_indices" || p.name == "vertex_index");
}

// The header: its format, elements and properties, ended by "end_header".
std::optional<Refusal> ReadPlyHeader(Reader& in, PlyFormat& format, std::vector<PlyElement>& elements) {
  std::string line;
  bool tooLong = false;
  if (!in.Line(line, tooLong) || line != "ply") return Malformed("it does not begin with \"ply\"");
  bool formatSeen = false;
  for (uint64_t lineNo = 2;; ++lineNo) {
    if (in.Offset() > kMaxLine) return Malformed("its header is longer than " + Count(kMaxLine) + " bytes");
    if (!in.Line(line, tooLong)) return Malformed("its header has no \"end_header\"");
    const std::vector<std::string_view> w = Words(line);
    const std::string where = "header line " + Count(lineNo) + " ";
    if (w.empty()) return Malformed(where + "is empty");
    if (w[0] == "comment" || w[0] == "obj_info") continue;
    if (w[0] == "end_header" && w.size() == 1) break;
    if (w[0] == "format") {
      if (formatSeen || w.size() != 3 || w[2] != "1.0") return Malformed(where + "is not a format of version 1.0");
      if (w[1] == "ascii") format = PlyFormat::Ascii;
      else if (w[1] == "binary_little_endian") format = PlyFormat::Little;
      else if (w[1] == "binary_big_endian") format = PlyFormat::Big;
      else return Malformed(where + "names an unknown format");
      formatSeen = true;
    } else if (w[0] == "element") {
      const auto count = w.size() == 3 ? WholeNumber<uint32_t>(w[2]) : std::nullopt;
      if (!count) return Malformed(where + "is not an element with its count");
      for (const PlyElement& e : elements)
        if (e.name == w[1]) return Malformed(where + "declares the element \"" + std::string(w[1]) + "\" again");
      elements.push_back({std::string(w[1]), *count, {}});
    } else if (w[0] == "property") {
      if (elements.empty()) return Malformed(where + "is a property before any element");
      PlyProperty p;
      if (w.size() == 5 && w[1] == "list") {
        p.countType = FindPlyType(w[2]);
        p.type = FindPlyType(w[3]);
        p.name = w[4];
        if (p.countType == nullptr || !p.countType->integer || p.type == nullptr)
          return Malformed(where + "is not a list of known types");
      } else if (w.size() == 3) {
        p.type = FindPlyType(w[1]);
        p.name = w[2];
        if (p.type == nullptr) return Malformed(where + "has an unknown type");
      } else {
        return Malformed(where + "is not a property");
      }
      for (const PlyProperty& q : elements.back().properties)
        if (q.name == p.name) return Malformed(where + "declares the property \"" + p.name + "\" again");
      elements.back().properties.push_back(std::move(p));
    } else {
      return Malformed(where + "is no line of a header");
    }
  }
  if (!formatSeen) return Malformed("its header names no format");
  return std::nullopt;
}

// The body, element by element: every value present, every list of a size the file holds, every
// corner of a face a vertex of the file.
Refusal CheckPlyBody(Reader& in, PlyFormat format, const std::vector<PlyElement>& elements, uint64_t vertexCount) {
  uint64_t triangles = 0;
  std::string line;
  bool tooLong = false;
  uint64_t lineNo = 0;
  uint8_t value[8];
  for (const PlyElement& e : elements) {
    const std::string what = "the element \"" + e.name + "\"";
    bool hasList = false;
    uint64_t fixedBytes = 0;
    for (const PlyProperty& p : e.properties) {
      hasList = hasList || p.countType != nullptr;
      fixedBytes += p.type->size;
    }
    if (format != PlyFormat::Ascii && !hasList) {
      if (!in.Bytes(nullptr, fixedBytes * e.count)) return Malformed("the file ends inside " + what);
      continue;
    }
    for (uint64_t i = 0; i < e.count; ++i) {
      const std::string where = what + " number " + Count(i);
      std::vector<std::string_view> words;
      size_t next = 0;
      if (format == PlyFormat::Ascii) {
        if (!in.Line(line, tooLong)) return Malformed(tooLong ? where + " is on a line that is too long" : "the file ends before " + where);
        ++lineNo;
        words = Words(line);
      }
      // One value of `type`: its bytes or its word; nothing when the file has no more.
      auto read = [&](const PlyType& type) -> std::optional<double> {
        if (format != PlyFormat::Ascii) {
          if (!in.Bytes(value, type.size)) return std::nullopt;
          return PlyValue(value, type, format);
        }
        if (next == words.size()) return std::nullopt;
        const std::string_view word = words[next++];
        if (type.integer) {
          const auto n = WholeNumber<int64_t>(word);
          if (!n) return std::nullopt;
          return static_cast<double>(*n);
        }
        if (!FiniteNumber(word)) return std::nullopt;
        double d = 0;
        std::from_chars(word.data() + (word.front() == '+'), word.data() + word.size(), d);
        return d;
      };
      for (const PlyProperty& p : e.properties) {
        if (p.countType == nullptr) {
          const auto v = read(*p.type);
          if (!v) return Malformed(where + " lacks its value \"" + p.name + "\"");
          continue;
        }
        const auto n = read(*p.countType);
        if (!n || *n < 0) return Malformed(where + " lacks the size of its list \"" + p.name + "\"");
        const auto size = static_cast<uint64_t>(*n);
        const bool face = IsFaceList(e, p);
        if (face && size < 3) return Malformed(where + " has fewer than three corners");
        if (face) triangles += size - 2;
        if (auto over = OverLimits(0, triangles)) return *over;
        if (!face && format != PlyFormat::Ascii) {
          if (!in.Bytes(nullptr, size * p.type->size)) return Malformed("the file ends inside " + where);
          continue;
        }
        for (uint64_t k = 0; k < size; ++k) {
          const auto v = read(*p.type);
          if (!v) return Malformed(where + " lacks an entry of its list \"" + p.name + "\"");
          if (face && !(*v >= 0 && *v < static_cast<double>(vertexCount) && *v == std::floor(*v)))
            return Malformed(where + " refers to a vertex the file does not have");
        }
      }
      if (format == PlyFormat::Ascii && next != words.size()) return Malformed(where + " has more values than its properties");
    }
  }
  if (triangles == 0) return Malformed("the file holds no triangle");
  return {};
}

Refusal CheckPly(Reader& in, uint64_t size) {
  PlyFormat format = PlyFormat::Ascii;
  std::vector<PlyElement> elements;
  if (auto refusal = ReadPlyHeader(in, format, elements)) return *refusal;
  const PlyElement* vertex = nullptr;
  const PlyElement* face = nullptr;
  for (const PlyElement& e : elements) {
    if (e.name == "vertex") vertex = &e;
    for (const PlyProperty& p : e.properties)
      if (IsFaceList(e, p)) face = &e;
  }
  if (vertex == nullptr || face == nullptr) return Malformed("it has no vertex element or no face element with vertex indices");
  for (const char* axis : {"x", "y", "z"}) {
    bool found = false;
    for (const PlyProperty& p : vertex->properties) found = found || (p.name == axis && p.countType == nullptr);
    if (!found) return Malformed(std::string("its vertices have no \"") + axis + "\"");
  }
  if (auto over = OverLimits(vertex->count, face->count)) return *over;
  // Each item takes at least a byte (binary) or a digit and a separator (ASCII): counts that the bytes
  // present cannot hold are refused before anything is read.
  uint64_t least = 0;
  for (const PlyElement& e : elements) least += e.count * e.properties.size() * (format == PlyFormat::Ascii ? 2 : 1);
  if (least > size - in.Offset())
    return Malformed("it declares " + Count(vertex->count) + " vertices and " + Count(face->count) +
                     " faces, more than its " + Count(size) + " bytes can hold");
  return CheckPlyBody(in, format, elements, vertex->count);
}

// Checks the mesh file at `native` as above; the status of the refusal, or zOK.
Refusal CheckMeshFile(const std::filesystem::path& native, const std::string& ext) {
  std::error_code ec;
  const uint64_t size = std::filesystem::file_size(native, ec);
  if (ec) return {zERROR_IO, "it cannot be read: " + ec.message()};
  if (size > kMaxFileBytes)
    return TooLarge("it has " + Count(size) + " bytes, more than the " + Count(kMaxFileBytes) + " the engine takes");
  Reader in(native);
  if (!in.IsOpen()) return {zERROR_IO, std::string("it cannot be opened: ") + std::strerror(errno)};
  if (ext == "obj") return CheckObj(in);
  if (ext == "ply") return CheckPly(in, size);
  if (auto binary = CheckBinaryStl(in, size)) return *binary;
  Reader again(native);
  if (!again.IsOpen()) return {zERROR_IO, std::string("it cannot be opened: ") + std::strerror(errno)};
  return CheckAsciiStl(again);
}

// The importer's file system: the mesh file itself and nothing else (an OBJ's material library is
// not read).
class OnlyThisFile : public Assimp::DefaultIOSystem {
public:
  explicit OnlyThisFile(std::string path) : path_(std::move(path)) {}
  bool Exists(const char* file) const override { return file != nullptr && path_ == file; }
  Assimp::IOStream* Open(const char* file, const char* mode) override {
    return Exists(file) ? DefaultIOSystem::Open(file, mode) : nullptr;
  }

private:
  std::string path_;
};

// Empty on success, else why the scene holds no usable mesh.
std::string Collect(const aiScene* scene, Mesh& out) {
  // A scene that fails the importer's validation is no scene (nullptr).
  if (scene == nullptr || (scene->mFlags & AI_SCENE_FLAGS_INCOMPLETE) != 0 || !scene->HasMeshes())
    return "no mesh could be read";
  for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
    const aiMesh* mesh = scene->mMeshes[m];
    const auto base = static_cast<uint32_t>(out.vertices.size() / 3);
    for (unsigned v = 0; v < mesh->mNumVertices; ++v) {
      const aiVector3D& p = mesh->mVertices[v];
      out.vertices.insert(out.vertices.end(), {p.x, p.y, p.z});
    }
    for (unsigned f = 0; f < mesh->mNumFaces; ++f) {
      const aiFace& face = mesh->mFaces[f];
      if (face.mNumIndices != 3) continue; // points and lines carry no surface
      for (unsigned k = 0; k < 3; ++k) {
        if (face.mIndices[k] >= mesh->mNumVertices) return "a face refers to a vertex the mesh does not have";
        out.indices.push_back(base + face.mIndices[k]);
      }
    }
  }
  if (out.indices.empty()) return "the file holds no triangle";
  return {};
}

// The last part of a platform path, with its extension.
std::string FileName(const std::string& path) {
  const size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

extern "C" zStatus ZykElement_LoadMeshFile(ZykElement* e, const char* path) {
  return GuardStatus("ZykElement_LoadMeshFile", path != nullptr ? path : "", {}, [&]() -> zStatus {
    if (e == nullptr) return zFAIL;
    const std::string platformPath = path != nullptr ? path : "";
    const std::string name = FileName(platformPath);
    const std::string ext = LowerExtension(platformPath);
    if (ext != "stl" && ext != "obj" && ext != "ply") {
      e->PostMessage(ZYK_MESSAGE_ERROR, "\"" + name + "\" is not a mesh file (STL, OBJ or PLY).");
      return zERROR_UNSUPPORTED;
    }
    const std::string native = NativePath(platformPath);
    std::error_code ec;
    const std::filesystem::path file = SystemFile(native);
    if (file.empty() || !std::filesystem::is_regular_file(file, ec)) {
      e->PostMessage(ZYK_MESSAGE_ERROR, "Mesh file \"" + name + "\" not found.");
      return zERROR_NOT_FOUND;
    }
    if (const Refusal refusal = CheckMeshFile(file, ext); refusal.status != zOK) {
      const char* what = refusal.status == zERROR_FORMAT ? "is malformed" : refusal.status == zERROR_BUFFER_SIZE ? "is too large" : "was not read";
      e->PostMessage(ZYK_MESSAGE_ERROR, "Mesh file \"" + name + "\" " + what + ": " + refusal.text + ".");
      return refusal.status;
    }
    Assimp::Importer importer;
    importer.SetIOHandler(new OnlyThisFile(native)); // owned by the importer
    // The import's validation runs before the importer works out which kinds of face a mesh holds,
    // so a face the importer read without corners passes it; Debian's importer then ends the whole
    // process on an assertion in triangulation. Validating again once the kinds are known refuses it.
    const aiScene* scene = importer.ReadFile(native, aiProcess_ValidateDataStructure);
    if (scene != nullptr)
      scene = importer.ApplyPostProcessing(aiProcess_ValidateDataStructure | aiProcess_Triangulate |
                                           aiProcess_JoinIdenticalVertices | aiProcess_PreTransformVertices);
    Mesh mesh;
    std::string problem = Collect(scene, mesh);
    if (scene == nullptr && importer.GetErrorString() != nullptr && *importer.GetErrorString() != '\0')
      problem += std::string(" (") + importer.GetErrorString() + ")";
    if (!problem.empty()) {
      e->PostMessage(ZYK_MESSAGE_ERROR, "Mesh file \"" + name + "\" is malformed: " + problem + ".");
      return zERROR_FORMAT;
    }
    mesh.source = platformPath;
    const size_t triangles = mesh.indices.size() / 3;
    e->mesh = std::move(mesh);
    ++e->meshGeneration;
    e->PostMessage(ZYK_MESSAGE_INFO, "Mesh \"" + name + "\" loaded: " + std::to_string(triangles) + " triangles.");
    return zOK;
  });
}

// Point cloud data files: the header lines, then the points as ASCII lines, packed binary records or
// the binary_compressed form (one LZF block holding each field's values for all points in turn).
// x, y and z are required; an "intensity" field becomes the 8-bit intensity (rounded, clamped to
// 0..255). An organised cloud (HEIGHT > 1) keeps its rows; NaN coordinates are no point.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>
#include <lzf.h>
#include <zApi/zType.h>

#include "DecodeSupport.h"

namespace Nd::ZykHelper {

namespace {

using namespace detail;

struct Field {
  std::string name;
  uint32_t size = 4;
  char type = 'F';
  uint32_t count = 1;
  uint64_t offset = 0; // within a packed record
};

struct Header {
  std::vector<Field> fields;
  uint64_t width = 0, height = 1, points = 0;
  std::string data;
  size_t bodyStart = 0;
  uint64_t recordSize = 0;
};

std::vector<std::string> Words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

uint64_t Number(const std::string& word, const char* what) {
  if (word.empty() || word.size() > 12 || word.find_first_not_of("0123456789") != std::string::npos)
    Malformed(std::string("has an unusable ") + what + " '" + word.substr(0, 20) + "'");
  return std::stoull(word);
}

Header ParseHeader(std::span<const uint8_t> buffer) {
  Header h;
  size_t pos = 0;
  bool sized = false, typed = false;
  while (h.data.empty()) {
    if (pos >= buffer.size()) Malformed("ends inside its header");
    const auto* begin = buffer.data() + pos;
    const auto* nl = static_cast<const uint8_t*>(std::memchr(begin, '\n', buffer.size() - pos));
    const size_t len = nl ? static_cast<size_t>(nl - begin) : buffer.size() - pos;
    if (len > 4096) Malformed("has a header line too long");
    const std::string line(reinterpret_cast<const char*>(begin), len);
    pos += len + (nl ? 1 : 0);
    const auto words = Words(line);
    if (words.empty() || words[0][0] == '#') continue;
    const std::string& key = words[0];
    const size_t n = words.size() - 1;
    if (key == "FIELDS" || key == "COLUMNS") {
      if (n == 0 || n > 64) Malformed("has an unusable FIELDS line");
      h.fields.assign(n, Field{});
      for (size_t i = 0; i < n; ++i) h.fields[i].name = words[i + 1];
    } else if (key == "SIZE" || key == "TYPE" || key == "COUNT") {
      if (n != h.fields.size()) Malformed("has a " + key + " line that does not match FIELDS");
      for (size_t i = 0; i < n; ++i) {
        if (key == "SIZE") {
          h.fields[i].size = static_cast<uint32_t>(Number(words[i + 1], "SIZE"));
          sized = true;
        } else if (key == "TYPE") {
          if (words[i + 1].size() != 1 || std::string("FIU").find(words[i + 1][0]) == std::string::npos)
            Malformed("has an unknown TYPE '" + words[i + 1].substr(0, 8) + "'");
          h.fields[i].type = words[i + 1][0];
          typed = true;
        } else {
          h.fields[i].count = static_cast<uint32_t>(Number(words[i + 1], "COUNT"));
          if (h.fields[i].count == 0 || h.fields[i].count > 4096) Malformed("has an unusable COUNT");
        }
      }
    } else if (key == "WIDTH" && n == 1) {
      h.width = Number(words[1], "WIDTH");
    } else if (key == "HEIGHT" && n == 1) {
      h.height = Number(words[1], "HEIGHT");
    } else if (key == "POINTS" && n == 1) {
      h.points = Number(words[1], "POINTS");
    } else if (key == "DATA" && n == 1) {
      h.data = words[1];
      if (h.data != "ascii" && h.data != "binary" && h.data != "binary_compressed")
        Fail(zERROR_UNSUPPORTED, "has an unknown DATA kind '" + h.data.substr(0, 20) + "'");
    }
  }
  if (h.fields.empty() || !sized || !typed) Malformed("lacks FIELDS, SIZE or TYPE");
  for (Field& f : h.fields) {
    const bool ok = f.type == 'F' ? (f.size == 4 || f.size == 8) : (f.size == 1 || f.size == 2 || f.size == 4 || f.size == 8);
    if (!ok) Malformed("has a field '" + f.name.substr(0, 20) + "' of an unusable size");
    f.offset = h.recordSize;
    h.recordSize += uint64_t{f.size} * f.count;
  }
  if (h.points == 0) h.points = h.width * h.height;
  CheckedPoints(h.width, h.height);
  if (h.width * h.height != h.points) Malformed("says WIDTH x HEIGHT is not POINTS");
  h.bodyStart = pos;
  return h;
}

double Value(const Field& f, const uint8_t* p) {
  switch (f.type) {
  case 'F':
    if (f.size == 4) {
      float v;
      std::memcpy(&v, p, 4);
      return v;
    } else {
      double v;
      std::memcpy(&v, p, 8);
      return v;
    }
  case 'I': {
    int64_t v = 0;
    if (f.size == 1) v = static_cast<int8_t>(p[0]);
    else if (f.size == 2) { int16_t t; std::memcpy(&t, p, 2); v = t; }
    else if (f.size == 4) { int32_t t; std::memcpy(&t, p, 4); v = t; }
    else std::memcpy(&v, p, 8);
    return static_cast<double>(v);
  }
  default: {
    uint64_t v = 0;
    if (f.size == 1) v = p[0];
    else if (f.size == 2) { uint16_t t; std::memcpy(&t, p, 2); v = t; }
    else if (f.size == 4) { uint32_t t; std::memcpy(&t, p, 4); v = t; }
    else std::memcpy(&v, p, 8);
    return static_cast<double>(v);
  }
  }
}

int FieldIndex(const Header& h, const char* name) {
  for (size_t i = 0; i < h.fields.size(); ++i)
    if (h.fields[i].name == name) return static_cast<int>(i);
  return -1;
}

} // namespace

zStatus LoadPcdFileBuffer(std::span<const uint8_t> buffer, TlSurface& surface, int flags,
                          const zPoint3d64f* referencePoint, const double* values, zAlloc alloc) {
  return Guard(surface, true, [&] {
    if (flags != 0 || referencePoint || values) Fail(zERROR_UNSUPPORTED, "reference points and values are not supported");
    const Header h = ParseHeader(buffer);
    const int ix = FieldIndex(h, "x"), iy = FieldIndex(h, "y"), iz = FieldIndex(h, "z");
    const int ii = FieldIndex(h, "intensity");
    if (ix < 0 || iy < 0 || iz < 0) Malformed("has no x, y and z fields");
    const std::span<const uint8_t> body = buffer.subspan(h.bodyStart);
    const uint64_t n = h.points;

    // Column values of one point: col(point, fieldIndex).
    std::vector<uint8_t> unpacked;
    std::vector<double> ascii;
    const uint8_t* packed = nullptr;
    bool columnar = false;
    if (h.data == "ascii") {
      size_t columns = 0;
      for (const Field& f : h.fields) columns += f.count;
      if (uint64_t{body.size()} + 1 < 2 * n * columns) Malformed("holds fewer values than its POINTS");
      ascii.reserve(static_cast<size_t>(n * columns));
      std::string text(reinterpret_cast<const char*>(body.data()), body.size());
      const char* p = text.c_str();
      for (uint64_t k = 0; k < n * columns; ++k) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (*p == '\0') Malformed("holds " + std::to_string(k / columns) + " points, its POINTS says " + std::to_string(n));
        char* end = nullptr;
        double v = std::strtod(p, &end);
        if (end == p) {
          if (std::strncmp(p, "nan", 3) == 0 || std::strncmp(p, "NaN", 3) == 0) { v = std::nan(""); end = const_cast<char*>(p) + 3; }
          else Malformed("holds a value that is not a number");
        }
        ascii.push_back(v);
        p = end;
      }
    } else if (h.data == "binary") {
      if (body.size() < n * h.recordSize) Malformed("is truncated: " + std::to_string(body.size()) + " bytes of points, " + std::to_string(n * h.recordSize) + " needed");
      packed = body.data();
    } else {
      if (body.size() < 8) Malformed("is truncated before its compressed sizes");
      uint32_t packedSize, rawSize;
      std::memcpy(&packedSize, body.data(), 4);
      std::memcpy(&rawSize, body.data() + 4, 4);
      if (uint64_t{rawSize} != n * h.recordSize) Malformed("has an uncompressed size that does not match its points");
      if (body.size() - 8 < packedSize) Malformed("is truncated inside its compressed points");
      unpacked.resize(rawSize);
      if (rawSize > 0 && lzf_decompress(body.data() + 8, packedSize, unpacked.data(), rawSize) != rawSize)
        Malformed("holds damaged compressed points");
      columnar = true;
    }
    size_t asciiColumns = 0;
    std::vector<size_t> asciiStart;
    for (const Field& f : h.fields) {
      asciiStart.push_back(asciiColumns);
      asciiColumns += f.count;
    }
    auto col = [&](uint64_t point, int field) -> double {
      const Field& f = h.fields[static_cast<size_t>(field)];
      if (!ascii.empty()) return ascii[static_cast<size_t>(point * asciiColumns + asciiStart[static_cast<size_t>(field)])];
      if (columnar) return Value(f, unpacked.data() + f.offset * n + point * f.size * f.count);
      return Value(f, packed + point * h.recordSize + f.offset);
    };

    const auto rows = static_cast<uint32_t>(h.height), cols = static_cast<uint32_t>(h.width);
    Tl::Object points = MakeArray2(zPoint3d32f_Type(), rows, cols, alloc);
    Tl::Object intensity;
    if (ii >= 0) intensity = MakeArray2(z8u_Type(), rows, cols, alloc);
    auto* p = static_cast<zPoint3d32f*>(zArray2_Data(points.Get()));
    auto* in = ii >= 0 ? static_cast<uint8_t*>(zArray2_Data(intensity.Get())) : nullptr;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (uint64_t k = 0; k < n; ++k) {
      zPoint3d32f q{static_cast<float>(col(k, ix)), static_cast<float>(col(k, iy)), static_cast<float>(col(k, iz))};
      if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) q = {nan, nan, nan};
      p[k] = q;
      if (in) {
        const double v = col(k, ii);
        in[k] = std::isfinite(v) ? static_cast<uint8_t>(std::clamp(std::lround(v), 0L, 255L)) : 0;
      }
    }
    CommitPointCloud(surface, std::move(points), std::move(intensity));
  });
}

} // namespace Nd::ZykHelper

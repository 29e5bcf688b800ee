// Point cloud data files: the header lines, then the points as ASCII lines, packed binary records or
// the binary_compressed form (one LZF block holding each field's values for all points in turn),
// each decoded straight into the surface.
// x, y and z are required; an "intensity" field becomes the 8-bit intensity (rounded, clamped to
// 0..255). An organised cloud (HEIGHT > 1) keeps its rows; NaN coordinates are no point.
#include <algorithm>
#include <charconv>
#include <system_error>
#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <string>
#include <vector>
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

// The fields a surface takes from a point: x, y, z and, when there, intensity.
struct Wanted {
  int index[4] = {-1, -1, -1, -1};
  int Count() const { return index[3] >= 0 ? 4 : 3; }
};

// Writes one point's wanted values into the surface: a point without finite x, y and z is no point.
struct Sink {
  zPoint3d32f* points;
  uint8_t* intensity;
  void Point(uint64_t k, double x, double y, double z) const {
    zPoint3d32f q{static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
    if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) {
      const float nan = std::numeric_limits<float>::quiet_NaN();
      q = {nan, nan, nan};
    }
    points[k] = q;
  }
  void Intensity(uint64_t k, double v) const {
    intensity[k] = std::isfinite(v) ? static_cast<uint8_t>(std::clamp(std::lround(std::clamp(v, -1.0, 256.0)), 0L, 255L)) : 0;
  }
};

// ASCII: whitespace-separated numbers ("nan" for none), read straight into the surface.
void DecodeAscii(const Header& h, std::span<const uint8_t> body, const Wanted& w, const Sink& sink) {
  std::vector<size_t> firstColumn;
  size_t columns = 0;
  for (const Field& f : h.fields) {
    firstColumn.push_back(columns);
    columns += f.count;
  }
  const auto* p = reinterpret_cast<const char*>(body.data());
  const char* const end = p + body.size();
  std::vector<double> row(columns);
  for (uint64_t k = 0; k < h.points; ++k) {
    for (size_t c = 0; c < columns; ++c) {
      while (p < end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n')) ++p;
      if (p == end) Malformed("holds " + std::to_string(k) + " points, its POINTS says " + std::to_string(h.points));
      const char* from = p + (*p == '+' ? 1 : 0);
      double v = 0;
      const auto [next, error] = std::from_chars(from, end, v);
      if (error == std::errc::result_out_of_range) v = *from == '-' ? -HUGE_VAL : HUGE_VAL;
      else if (error != std::errc()) Malformed("holds a value that is not a number");
      row[c] = v;
      p = next;
    }
    auto at = [&](int field) { return row[firstColumn[static_cast<size_t>(field)]]; };
    sink.Point(k, at(w.index[0]), at(w.index[1]), at(w.index[2]));
    if (w.index[3] >= 0) sink.Intensity(k, at(w.index[3]));
  }
}

// binary: packed records, one per point, read where they lie.
void DecodeBinary(const Header& h, std::span<const uint8_t> body, const Wanted& w, const Sink& sink) {
  if (body.size() < h.points * h.recordSize)
    Malformed("is truncated: " + std::to_string(body.size()) + " bytes of points, " +
              std::to_string(h.points * h.recordSize) + " needed");
  const uint8_t* packed = body.data();
  auto at = [&](uint64_t k, int field) {
    const Field& f = h.fields[static_cast<size_t>(field)];
    return Value(f, packed + k * h.recordSize + f.offset);
  };
  for (uint64_t k = 0; k < h.points; ++k) {
    sink.Point(k, at(k, w.index[0]), at(k, w.index[1]), at(k, w.index[2]));
    if (w.index[3] >= 0) sink.Intensity(k, at(k, w.index[3]));
  }
}

// binary_compressed: one LZF block of every field's values for all points in turn. It is inflated in
// chunks through a window of the 8 KiB that LZF's references reach back; each chunk's values of the
// wanted fields go straight into the surface, so memory does not grow with the fields not taken.
class LzfColumns {
public:
  LzfColumns(const Header& h, const Wanted& w, const Sink& sink) : h_(h), sink_(sink) {
    for (int i = 0; i < w.Count(); ++i) {
      const Field& f = h.fields[static_cast<size_t>(w.index[i])];
      columns_.push_back({f.offset * h.points, uint64_t{f.size} * f.count, &f, i});
    }
  }

  void Run(const uint8_t* in, size_t size, uint64_t rawSize) {
    // The window: the last kHistory bytes written (for references) and then the chunk being filled.
    std::vector<uint8_t> window(kHistory + kChunk + kLongest);
    size_t fill = 0;          // bytes in the window
    uint64_t windowStart = 0; // absolute position of window[0]
    uint64_t flushed = 0;     // absolute position up to which values were handed over
    const uint8_t* const inEnd = in + size;
    uint64_t produced = 0;
    while (in < inEnd) {
      const unsigned ctrl = *in++;
      if (ctrl < 32) { // a literal run of ctrl + 1 bytes
        const size_t len = ctrl + 1u;
        if (static_cast<size_t>(inEnd - in) < len) Malformed("holds damaged compressed points");
        if (produced + len > rawSize) Malformed("holds compressed points longer than their size");
        std::memcpy(window.data() + fill, in, len);
        in += len;
        fill += len;
        produced += len;
      } else { // a back reference: length and distance
        size_t len = ctrl >> 5;
        if (len == 7) {
          if (in >= inEnd) Malformed("holds damaged compressed points");
          len += *in++;
        }
        len += 2;
        if (in >= inEnd) Malformed("holds damaged compressed points");
        const size_t distance = ((ctrl & 0x1Fu) << 8 | *in++) + 1u;
        if (distance > fill) Malformed("holds damaged compressed points");
        if (produced + len > rawSize) Malformed("holds compressed points longer than their size");
        for (size_t i = 0; i < len; ++i, ++fill) window[fill] = window[fill - distance];
        produced += len;
      }
      if (fill >= kHistory + kChunk) {
        flushed = Flush(window.data(), windowStart, flushed, windowStart + fill);
        // Keep the last kHistory bytes (and anything not yet handed over) for what follows.
        const uint64_t keepFrom = std::min<uint64_t>(flushed, windowStart + fill - kHistory);
        const size_t drop = static_cast<size_t>(keepFrom - windowStart);
        std::memmove(window.data(), window.data() + drop, fill - drop);
        fill -= drop;
        windowStart += drop;
      }
    }
    if (produced != rawSize) Malformed("holds damaged compressed points");
    Flush(window.data(), windowStart, flushed, windowStart + fill);
  }

private:
  static constexpr size_t kHistory = 8192, kChunk = 1 << 16, kLongest = 264;

  struct Column {
    uint64_t start, stride;
    const Field* field;
    int role; // 0..2: x, y, z; 3: intensity
  };

  // Hands over every value of a wanted field lying whole in [from, to) (absolute positions); answers
  // the position up to which all values are whole, so that a value cut by the chunk's end waits.
  uint64_t Flush(const uint8_t* window, uint64_t windowStart, uint64_t from, uint64_t to) {
    uint64_t safe = to;
    for (const Column& c : columns_) {
      const uint64_t end = c.start + c.stride * h_.points;
      const uint64_t lo = std::max(from, c.start), hi = std::min(to, end);
      if (lo >= hi) continue;
      uint64_t k = (lo - c.start + c.stride - 1) / c.stride;
      // A value whose first byte lies before `from` was handed over already or waits in `safe`.
      for (; c.start + k * c.stride < hi; ++k) {
        const uint64_t at = c.start + k * c.stride;
        if (at + c.field->size > to) {
          safe = std::min(safe, at);
          break;
        }
        Take(c, k, Value(*c.field, window + (at - windowStart)));
      }
    }
    return safe;
  }

  void Take(const Column& c, uint64_t k, double v) {
    if (c.role == 3) {
      sink_.Intensity(k, v);
      return;
    }
    // Each column fills its coordinate of every point; points without finite x, y and z are made
    // no point once all columns are in.
    zPoint3d32f& q = sink_.points[k];
    const auto f = static_cast<float>(v);
    if (c.role == 0) q.x = f;
    else if (c.role == 1) q.y = f;
    else q.z = f;
  }

  const Header& h_;
  const Sink& sink_;
  std::vector<Column> columns_;
};

} // namespace

zStatus LoadPcdFileBuffer(std::span<const uint8_t> buffer, TlSurface& surface, int flags,
                          const zPoint3d64f* referencePoint, const double* values, zAlloc alloc) {
  return Guard(surface, true, [&] {
    if (flags != 0 || referencePoint || values) Fail(zERROR_UNSUPPORTED, "reference points and values are not supported");
    const Header h = ParseHeader(buffer);
    Wanted w;
    w.index[0] = FieldIndex(h, "x");
    w.index[1] = FieldIndex(h, "y");
    w.index[2] = FieldIndex(h, "z");
    w.index[3] = FieldIndex(h, "intensity");
    if (w.index[0] < 0 || w.index[1] < 0 || w.index[2] < 0) Malformed("has no x, y and z fields");
    const std::span<const uint8_t> body = buffer.subspan(h.bodyStart);

    // The sizes are checked against the bytes present before the surface is allocated.
    uint32_t packedSize = 0, rawSize = 0;
    if (h.data == "binary_compressed") {
      if (body.size() < 8) Malformed("is truncated before its compressed sizes");
      std::memcpy(&packedSize, body.data(), 4);
      std::memcpy(&rawSize, body.data() + 4, 4);
      if (uint64_t{rawSize} != h.points * h.recordSize) Malformed("has an uncompressed size that does not match its points");
      if (body.size() - 8 < packedSize) Malformed("is truncated inside its compressed points");
      // An LZF reference of 3 bytes yields at most 264: no more than 88 times the bytes stored.
      if (uint64_t{rawSize} > uint64_t{packedSize} * 88)
        Malformed("claims " + std::to_string(h.points) + " points (" + std::to_string(rawSize) + " bytes) but holds " +
                  std::to_string(packedSize) + " compressed bytes, which cannot expand to that");
    } else if (h.data == "ascii") {
      uint64_t columns = 0;
      for (const Field& f : h.fields) columns += f.count;
      // Each value takes a character and a separator at least.
      if (uint64_t{body.size()} + 1 < 2 * h.points * columns) Malformed("holds fewer values than its POINTS");
    } else if (h.data == "binary") {
      if (body.size() < h.points * h.recordSize)
        Malformed("is truncated: " + std::to_string(body.size()) + " bytes of points, " +
                  std::to_string(h.points * h.recordSize) + " needed");
    }

    const auto rows = static_cast<uint32_t>(h.height), cols = static_cast<uint32_t>(h.width);
    Tl::Object points = MakeArray2(zPoint3d32f_Type(), rows, cols, alloc);
    Tl::Object intensity;
    if (w.index[3] >= 0) intensity = MakeArray2(z8u_Type(), rows, cols, alloc);
    const Sink sink{static_cast<zPoint3d32f*>(zArray2_Data(points.Get())),
                    w.index[3] >= 0 ? static_cast<uint8_t*>(zArray2_Data(intensity.Get())) : nullptr};
    if (h.data == "ascii") {
      DecodeAscii(h, body, w, sink);
    } else if (h.data == "binary") {
      DecodeBinary(h, body, w, sink);
    } else {
      LzfColumns(h, w, sink).Run(body.data() + 8, packedSize, rawSize);
      // A point is whole once its three columns are in: without finite x, y and z it is no point.
      const float nan = std::numeric_limits<float>::quiet_NaN();
      for (uint64_t k = 0; k < h.points; ++k) {
        zPoint3d32f& q = sink.points[k];
        if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) q = {nan, nan, nan};
      }
    }
    CommitPointCloud(surface, std::move(points), std::move(intensity));
  });
}

} // namespace Nd::ZykHelper

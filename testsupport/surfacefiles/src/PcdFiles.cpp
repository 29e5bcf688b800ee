#include <surfacefiles/SurfaceFiles.h>

#include <cstring>
#include <sstream>
#include <stdexcept>
#include <lzf.h>

namespace SurfaceFiles {

std::vector<uint8_t> PcdBytes(const std::vector<PcdPoint>& points, uint32_t width, uint32_t height,
                              const std::string& kind, bool withIntensity) {
  const size_t fields = withIntensity ? 4 : 3;
  std::ostringstream h;
  h << "# .PCD v0.7 - Point Cloud Data file format\nVERSION 0.7\nFIELDS x y z" << (withIntensity ? " intensity" : "")
    << "\nSIZE" << (withIntensity ? " 4 4 4 4" : " 4 4 4") << "\nTYPE" << (withIntensity ? " F F F F" : " F F F")
    << "\nCOUNT" << (withIntensity ? " 1 1 1 1" : " 1 1 1") << "\nWIDTH " << width << "\nHEIGHT " << height
    << "\nVIEWPOINT 0 0 0 1 0 0 0\nPOINTS " << points.size() << "\nDATA " << kind << "\n";
  std::string text = h.str();
  std::vector<uint8_t> out(text.begin(), text.end());
  auto value = [&](const PcdPoint& p, size_t f) { return f == 0 ? p.x : f == 1 ? p.y : f == 2 ? p.z : p.intensity; };
  if (kind == "ascii") {
    std::ostringstream body;
    for (const PcdPoint& p : points) {
      for (size_t f = 0; f < fields; ++f) body << (f ? " " : "") << value(p, f);
      body << "\n";
    }
    const std::string b = body.str();
    out.insert(out.end(), b.begin(), b.end());
  } else if (kind == "binary") {
    for (const PcdPoint& p : points)
      for (size_t f = 0; f < fields; ++f) {
        const float v = value(p, f);
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        out.insert(out.end(), b, b + 4);
      }
  } else {
    std::vector<uint8_t> raw;
    for (size_t f = 0; f < fields; ++f)
      for (const PcdPoint& p : points) {
        const float v = value(p, f);
        const auto* b = reinterpret_cast<const uint8_t*>(&v);
        raw.insert(raw.end(), b, b + 4);
      }
    std::vector<uint8_t> packed(raw.size() * 2 + 64);
    const unsigned size = lzf_compress(raw.data(), static_cast<unsigned>(raw.size()), packed.data(),
                                       static_cast<unsigned>(packed.size()));
    if (size == 0) throw std::runtime_error("cannot compress the points");
    const uint32_t sizes[2] = {size, static_cast<uint32_t>(raw.size())};
    const auto* s = reinterpret_cast<const uint8_t*>(sizes);
    out.insert(out.end(), s, s + 8);
    out.insert(out.end(), packed.begin(), packed.begin() + size);
  }
  return out;
}

} // namespace SurfaceFiles

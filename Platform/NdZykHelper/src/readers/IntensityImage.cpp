// Intensity images for a loaded height map: BMP (read here: 8-bit palette, 24- or 32-bit colour,
// uncompressed, either row order) and PNG (libpng, any colour type reduced to 8-bit grey, samples
// taken as stored).
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <png.h>
#include <zApi/zType.h>

#include "DecodeSupport.h"

namespace Nd::ZykHelper {

namespace {

using namespace detail;

struct Grey {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> pixels;
};

uint32_t Le32(const uint8_t* p) { return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24; }
uint16_t Le16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint8_t Luma(uint8_t r, uint8_t g, uint8_t b) { return static_cast<uint8_t>((299u * r + 587u * g + 114u * b + 500u) / 1000u); }

// The surface's size, which an image must have: checked from its header, before any pixel is decoded.
struct Expected {
  uint32_t width, height;
  void Check(uint32_t w, uint32_t h) const {
    if (w != width || h != height)
      Fail(zERROR_PARAMETER, "is " + std::to_string(w) + " x " + std::to_string(h) + ", the surface " +
                                 std::to_string(width) + " x " + std::to_string(height));
  }
};

Grey DecodeBmp(const std::vector<uint8_t>& f, const Expected& expected) {
  if (f.size() < 54 || f[0] != 'B' || f[1] != 'M') Malformed("is not a BMP image");
  const uint32_t dataOffset = Le32(&f[10]);
  const uint32_t headerSize = Le32(&f[14]);
  if (headerSize < 40 || 14 + uint64_t{headerSize} > f.size()) Malformed("has a damaged BMP header");
  const auto width = static_cast<int32_t>(Le32(&f[18]));
  const auto rawHeight = static_cast<int32_t>(Le32(&f[22]));
  const uint16_t bpp = Le16(&f[28]);
  const uint32_t compression = Le32(&f[30]);
  uint32_t colours = Le32(&f[46]);
  if (compression != 0 || (bpp != 8 && bpp != 24 && bpp != 32)) Fail(zERROR_UNSUPPORTED, "is a BMP of a kind not read here");
  if (width <= 0 || rawHeight == 0 || rawHeight == INT32_MIN) Malformed("has an unusable BMP size");
  const bool topDown = rawHeight < 0;
  const uint32_t height = static_cast<uint32_t>(topDown ? -int64_t{rawHeight} : rawHeight);
  CheckedPoints(static_cast<uint32_t>(width), height);
  expected.Check(static_cast<uint32_t>(width), height);
  const uint64_t stride = (uint64_t{static_cast<uint32_t>(width)} * bpp + 31) / 32 * 4;
  if (dataOffset > f.size() || f.size() - dataOffset < stride * height) Malformed("is a truncated BMP image");
  uint8_t palette[256] = {};
  if (bpp == 8) {
    if (colours == 0 || colours > 256) colours = 256;
    const uint64_t at = 14 + uint64_t{headerSize};
    if (at + 4 * uint64_t{colours} > dataOffset) Malformed("has a truncated BMP palette");
    for (uint32_t i = 0; i < colours; ++i) palette[i] = Luma(f[at + 4 * i + 2], f[at + 4 * i + 1], f[at + 4 * i]);
  }
  Grey g{static_cast<uint32_t>(width), height, {}};
  g.pixels.resize(static_cast<size_t>(g.width) * height);
  for (uint32_t r = 0; r < height; ++r) {
    const uint8_t* row = f.data() + dataOffset + stride * (topDown ? r : height - 1 - r);
    uint8_t* out = g.pixels.data() + static_cast<size_t>(r) * g.width;
    for (uint32_t c = 0; c < g.width; ++c) {
      if (bpp == 8) out[c] = palette[row[c]];
      else {
        const uint8_t* px = row + c * (bpp / 8);
        out[c] = Luma(px[2], px[1], px[0]);
      }
    }
  }
  return g;
}

struct PngImage {
  png_image image{};
  PngImage() { image.version = PNG_IMAGE_VERSION; }
  PngImage(const PngImage&) = delete;
  PngImage& operator=(const PngImage&) = delete;
  ~PngImage() { png_image_free(&image); }
};

// 16-bit images go through libpng's full interface: its simplified one takes 16-bit samples for
// linear light and gamma-encodes them on the way to 8 bits. Here they are scaled to 8 bits as stored
// (libpng's accurate scaling), alpha dropped, colour reduced to grey as BMP colours are.
struct PngSource {
  const uint8_t* data;
  size_t size;
  size_t pos;
  char error[200];
};

void PngRead(png_structp png, png_bytep out, size_t n) {
  auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
  if (n > source->size - source->pos) png_error(png, "the image is truncated");
  std::memcpy(out, source->data + source->pos, n);
  source->pos += n;
}
void PngError(png_structp png, png_const_charp message) {
  auto* source = static_cast<PngSource*>(png_get_error_ptr(png));
  std::snprintf(source->error, sizeof source->error, "%s", message);
  png_longjmp(png, 1);
}
void PngWarning(png_structp, png_const_charp) {}

struct PngReader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  PngReader(const PngReader&) = delete;
  PngReader& operator=(const PngReader&) = delete;
  explicit PngReader(PngSource& source) {
    png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, PngError, PngWarning);
    if (png) info = png_create_info_struct(png);
    if (png) png_set_read_fn(png, &source, PngRead);
  }
  ~PngReader() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

// The two steps that libpng may leave by longjmp hold nothing that needs destroying.
bool PngHeader(png_structp png, png_infop info, uint32_t& width, uint32_t& height, uint32_t& channels) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_info(png, info);
  png_set_scale_16(png);
  png_set_strip_alpha(png);
  png_set_expand(png);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  width = png_get_image_width(png, info);
  height = png_get_image_height(png, info);
  channels = png_get_channels(png, info);
  return true;
}
bool PngRows(png_structp png, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_read_image(png, rows);
  return true;
}

Grey DecodePng16(const std::vector<uint8_t>& f, const Expected& expected) {
  PngSource source{f.data(), f.size(), 0, "cannot be read"};
  PngReader reader(source);
  if (!reader.info) Fail(zERROR_MEMORY, "out of memory");
  uint32_t width = 0, height = 0, channels = 0;
  if (!PngHeader(reader.png, reader.info, width, height, channels))
    Malformed(std::string("is not a readable PNG image: ") + source.error);
  if (channels != 1 && channels != 3) Fail(zERROR_UNSUPPORTED, "is a PNG of a kind not read here");
  CheckedPoints(width, height);
  expected.Check(width, height);
  const size_t rowBytes = size_t{width} * channels;
  std::vector<uint8_t> pixels(rowBytes * height);
  std::vector<png_bytep> rows(height);
  for (uint32_t r = 0; r < height; ++r) rows[r] = pixels.data() + r * rowBytes;
  if (!PngRows(reader.png, rows.data())) Malformed(std::string("is a damaged PNG image: ") + source.error);
  Grey g{width, height, {}};
  if (channels == 1) {
    g.pixels = std::move(pixels);
  } else {
    g.pixels.resize(size_t{width} * height);
    for (size_t i = 0; i < g.pixels.size(); ++i) g.pixels[i] = Luma(pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]);
  }
  return g;
}

Grey DecodePng(const std::vector<uint8_t>& f, const Expected& expected) {
  PngImage png;
  if (!png_image_begin_read_from_memory(&png.image, f.data(), f.size()))
    Malformed(std::string("is not a readable PNG image: ") + png.image.message);
  CheckedPoints(png.image.width, png.image.height);
  expected.Check(png.image.width, png.image.height);
  // Deflate cannot expand more than about 1032 times: a PNG claiming more pixels is lying.
  if (uint64_t{png.image.width} * png.image.height > uint64_t{f.size()} * 1100) Malformed("claims more pixels than it holds");
  if (png.image.format & PNG_FORMAT_FLAG_LINEAR) return DecodePng16(f, expected);
  png.image.format = PNG_FORMAT_GRAY;
  Grey g{png.image.width, png.image.height, {}};
  g.pixels.resize(PNG_IMAGE_SIZE(png.image));
  if (!png_image_finish_read(&png.image, nullptr, g.pixels.data(), 0, nullptr))
    Malformed(std::string("is a damaged PNG image: ") + png.image.message);
  return g;
}

std::string Extension(const std::string& path) {
  const size_t dot = path.find_last_of('.');
  std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
  std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

} // namespace

zStatus LoadIntensityBmp(const std::string& path, TlSurface& surface, zAlloc alloc) {
  return Guard(surface, false, [&] {
    std::ifstream in(NativePath(path), std::ios::binary);
    if (!in) Fail(zERROR_NOT_FOUND, "cannot be opened");
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    const Expected expected{surface.heights ? surface.width : 0, surface.heights ? surface.length : 0};
    Grey g;
    try {
      const std::string ext = Extension(path);
      if (ext == "png") g = DecodePng(bytes, expected);
      else if (ext == "bmp") g = DecodeBmp(bytes, expected);
      else Fail(zERROR_UNSUPPORTED, "is neither BMP nor PNG");
    } catch (const DecodeError& e) {
      if (e.Status() == zERROR_PARAMETER) throw;
      Fail(zERROR_NOT_FOUND, e.what());
    }
    Tl::Object intensity = MakeArray2(z8u_Type(), g.height, g.width, alloc);
    std::memcpy(zArray2_Data(intensity.Get()), g.pixels.data(), g.pixels.size());
    if (surface.intensity) zObject_Destroy(surface.intensity);
    surface.intensity = intensity.Release();
    surface.hasIntensity = 1;
  });
}

} // namespace Nd::ZykHelper

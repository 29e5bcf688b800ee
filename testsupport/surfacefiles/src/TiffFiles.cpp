#include <surfacefiles/SurfaceFiles.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <tiffio.h>

namespace SurfaceFiles {

namespace {

struct Closer {
  void operator()(TIFF* t) const { TIFFClose(t); }
};

template <class T> void Put(std::vector<uint8_t>& out, double v) {
  const T t = static_cast<T>(v);
  const auto* p = reinterpret_cast<const uint8_t*>(&t);
  out.insert(out.end(), p, p + sizeof t);
}

} // namespace

std::vector<TiffCodec> HeightMapCodecs() {
  return {{"none", COMPRESSION_NONE}, {"LZW", COMPRESSION_LZW},   {"deflate", COMPRESSION_ADOBE_DEFLATE},
          {"zstd", COMPRESSION_ZSTD}, {"LZMA", COMPRESSION_LZMA}, {"PackBits", COMPRESSION_PACKBITS}};
}

std::vector<CodecSurface> CodecSurfaces() {
  std::vector<CodecSurface> surfaces;
  const auto add = [&](const char* name, uint32_t width, uint32_t length, uint32_t rowsPerStrip,
                       std::vector<int16_t> heights, bool withNull) {
    TiffSpec spec;
    spec.width = width;
    spec.length = length;
    spec.rowsPerStrip = rowsPerStrip;
    spec.samples.assign(heights.begin(), heights.end());
    if (withNull) spec.description = "NullValue=-32768";
    surfaces.push_back({name, std::move(spec), std::move(heights)});
  };
  const size_t big = size_t{2000} * 2000;
  add("flat, strips of 64 rows", 2000, 2000, 64, std::vector<int16_t>(big, 1234), false);
  add("flat, one strip", 2000, 2000, 2000, std::vector<int16_t>(big, -77), false);
  add("all null", 2000, 2000, 64, std::vector<int16_t>(big, -32768), true);
  std::vector<int16_t> noise(size_t{300} * 200);
  uint32_t state = 12345;
  for (int16_t& h : noise) {
    state = state * 1664525u + 1013904223u;
    h = static_cast<int16_t>(static_cast<int32_t>(state >> 16) - 32768);
    if (h == -32768) h = 0;
  }
  add("noisy", 300, 200, 7, std::move(noise), false);
  return surfaces;
}

void EachCodecSurface(const std::filesystem::path& file,
                      const std::function<void(const TiffCodec&, const CodecSurface&)>& check) {
  const std::vector<CodecSurface> surfaces = CodecSurfaces();
  for (const TiffCodec& codec : HeightMapCodecs()) {
    if (TIFFIsCODECConfigured(static_cast<uint16_t>(codec.compression)) != 1)
      throw std::runtime_error(std::string("this build of libtiff cannot write ") + codec.name);
    for (const CodecSurface& surface : surfaces) {
      TiffSpec spec = surface.spec;
      spec.compression = codec.compression;
      WriteTiff(file, spec);
      check(codec, surface);
    }
  }
}

void EachLargeSurface(const std::filesystem::path& file, uint16_t bits,
                      const std::function<void(const std::string& shape, const TiffCodec& codec,
                                               const std::string& predictor, const TiffSpec& spec)>& check) {
  if (bits != 16 && bits != 32) throw std::runtime_error("large surfaces have 16- or 32-bit samples");
  const uint32_t perRow = 80000 / (bits / 8); // 80,000 bytes a row, wider than the first try
  struct Shape {
    const char* name;
    uint32_t width, length, rowsPerStrip;
  };
  // 17.6 MB each; the 16 MiB end inside strip 26 of the first (row 1.7 of it), strip 8 of the second.
  std::vector<Shape> shapes{{"wide rows", perRow, 220, 8}};
  if (bits == 16) shapes.push_back({"narrow rows", perRow / 40, 8800, 1000});
  struct Predictor {
    const char* name;
    uint16_t value;
  };
  std::vector<Predictor> predictors{{"no predictor", 1}, {"horizontal differencing", 2}};
  if (bits == 32) predictors.push_back({"floating-point predictor", 3});
  for (const Shape& shape : shapes) {
    TiffSpec spec;
    spec.width = shape.width;
    spec.length = shape.length;
    spec.bits = bits;
    spec.sampleFormat = bits == 16 ? 2 : 3;
    spec.rowsPerStrip = shape.rowsPerStrip;
    spec.fastest = true;
    spec.samples.resize(size_t{shape.width} * shape.length);
    // Changing along rows and down columns, so that every predictor has differences to undo.
    for (uint32_t y = 0; y < shape.length; ++y)
      for (uint32_t x = 0; x < shape.width; ++x)
        spec.samples[size_t{y} * shape.width + x] =
            static_cast<double>((uint64_t{x} * 7 + uint64_t{y} * 13) % 4001) * (bits == 16 ? 1 : 0.25) - 1000;
    for (const TiffCodec& codec : HeightMapCodecs()) {
      if (TIFFIsCODECConfigured(static_cast<uint16_t>(codec.compression)) != 1)
        throw std::runtime_error(std::string("this build of libtiff cannot write ") + codec.name);
      // Only the LZ codecs take a predictor.
      const bool predicts = codec.compression != COMPRESSION_NONE && codec.compression != COMPRESSION_PACKBITS;
      for (const Predictor& predictor : predictors) {
        if (predictor.value != 1 && !predicts) continue;
        spec.compression = codec.compression;
        spec.predictor = predictor.value;
        WriteTiff(file, spec);
        check(shape.name, codec, predictor.name, spec);
      }
    }
  }
}

std::vector<TiffTag> GeoTags(double sx, double sy, double sz, double ox, double oy, double oz) {
  return {{33550, TIFF_DOUBLE, {sx, sy, sz}}, {33922, TIFF_DOUBLE, {0, 0, 0, ox, oy, oz}}};
}

void WriteTiff(const std::filesystem::path& file, const TiffSpec& spec) {
  const char* mode = spec.bigEndian ? "wb" : "wl";
#ifdef _WIN32
  std::unique_ptr<TIFF, Closer> tif(TIFFOpenW(file.c_str(), mode)); // the ANSI code page names few folders
#else
  std::unique_ptr<TIFF, Closer> tif(TIFFOpen(file.c_str(), mode));
#endif
  if (!tif) throw std::runtime_error("cannot create " + file.string());
  TIFF* t = tif.get();
  std::vector<TIFFFieldInfo> infos;
  for (const TiffTag& tag : spec.tags)
    infos.push_back({tag.tag, TIFF_VARIABLE2, TIFF_VARIABLE2, static_cast<TIFFDataType>(tag.type), FIELD_CUSTOM, 1, 1,
                     const_cast<char*>("Test")});
  if (!infos.empty() && TIFFMergeFieldInfo(t, infos.data(), static_cast<uint32_t>(infos.size())) != 0)
    throw std::runtime_error("cannot declare the tags");
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, spec.width);
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, spec.length);
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, spec.bits);
  if (spec.writeSamplesPerPixel) TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, spec.samplesPerPixel);
  if (spec.sampleFormat != 0) TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, spec.sampleFormat);
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC, spec.samplesPerPixel == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  TIFFSetField(t, TIFFTAG_COMPRESSION, spec.compression);
  if (spec.predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, spec.predictor);
  if (spec.fastest && spec.compression == COMPRESSION_ZSTD) TIFFSetField(t, TIFFTAG_ZSTD_LEVEL, 1);
  if (spec.fastest && spec.compression == COMPRESSION_LZMA) TIFFSetField(t, TIFFTAG_LZMAPRESET, 0);
  if (spec.fastest && spec.compression == COMPRESSION_ADOBE_DEFLATE) TIFFSetField(t, TIFFTAG_ZIPQUALITY, 1);
  if (spec.description) TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, spec.description->c_str());
  for (const TiffTag& tag : spec.tags) {
    bool ok;
    if (tag.type == TIFF_FLOAT) {
      std::vector<float> f(tag.values.begin(), tag.values.end());
      ok = TIFFSetField(t, tag.tag, static_cast<uint32_t>(f.size()), f.data()) == 1;
    } else {
      ok = TIFFSetField(t, tag.tag, static_cast<uint32_t>(tag.values.size()), tag.values.data()) == 1;
    }
    if (!ok) throw std::runtime_error("cannot set tag " + std::to_string(tag.tag));
  }
  std::vector<uint8_t> data;
  for (double v : spec.samples) {
    if (spec.bits == 16) spec.sampleFormat == 2 ? Put<int16_t>(data, v) : Put<uint16_t>(data, v);
    else if (spec.bits == 8) Put<uint8_t>(data, v);
    else if (spec.sampleFormat == 3) Put<float>(data, v);
    else if (spec.sampleFormat == 2) Put<int32_t>(data, v);
    else Put<uint32_t>(data, v);
  }
  const size_t pixelBytes = size_t{spec.samplesPerPixel} * spec.bits / 8;
  const size_t rowBytes = spec.width * pixelBytes;
  if (data.size() != rowBytes * spec.length) throw std::runtime_error("sample count does not match the size");
  if (spec.tile == 0) {
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, spec.rowsPerStrip);
    for (uint32_t r = 0; r < spec.length; ++r)
      if (TIFFWriteScanline(t, data.data() + r * rowBytes, r, 0) != 1) throw std::runtime_error("cannot write a row");
  } else {
    TIFFSetField(t, TIFFTAG_TILEWIDTH, spec.tile);
    TIFFSetField(t, TIFFTAG_TILELENGTH, spec.tile);
    std::vector<uint8_t> tile(spec.tile * spec.tile * pixelBytes);
    for (uint32_t y = 0; y < spec.length; y += spec.tile)
      for (uint32_t x = 0; x < spec.width; x += spec.tile) {
        std::fill(tile.begin(), tile.end(), 0);
        for (uint32_t r = 0; r < spec.tile && y + r < spec.length; ++r)
          for (uint32_t c = 0; c < spec.tile && x + c < spec.width; ++c)
            std::memcpy(&tile[(r * spec.tile + c) * pixelBytes], &data[(y + r) * rowBytes + (x + c) * pixelBytes], pixelBytes);
        if (TIFFWriteTile(t, tile.data(), x, y, 0, 0) < 0) throw std::runtime_error("cannot write a tile");
      }
  }
  if (!TIFFWriteDirectory(t)) throw std::runtime_error("cannot finish " + file.string());
}

} // namespace SurfaceFiles

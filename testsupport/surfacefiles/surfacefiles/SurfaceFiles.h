// Surface files written for tests, each a small fixture of a chosen layout.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace SurfaceFiles {

// A double-valued tag to write: its number, type (TIFF_DOUBLE or another, e.g. TIFF_FLOAT) and values.
struct TiffTag {
  uint32_t tag;
  int type; // TIFFDataType
  std::vector<double> values;
};

struct TiffSpec {
  uint32_t width = 4;
  uint32_t length = 3;
  uint16_t bits = 16;
  uint16_t sampleFormat = 2; // 0: no SampleFormat tag
  uint16_t samplesPerPixel = 1;
  bool writeSamplesPerPixel = true;
  int compression = 1; // COMPRESSION_*
  uint16_t predictor = 1; // PREDICTOR_*, written only when not 1
  bool fastest = false;    // the codec at its fastest level, for large fixtures
  bool bigEndian = false;
  uint32_t tile = 0;   // tile side (multiple of 16); 0 for strips
  uint32_t rowsPerStrip = 1;
  std::optional<std::string> description;
  std::vector<TiffTag> tags;
  // Samples as doubles, converted to the sample type (samplesPerPixel per pixel).
  std::vector<double> samples;
};

// Writes the TIFF; throws std::runtime_error when libtiff refuses.
void WriteTiff(const std::filesystem::path& file, const TiffSpec& spec);
// Every codec libtiff writes height maps with, and whether this build of libtiff has it.
struct TiffCodec {
  const char* name;
  int compression; // COMPRESSION_*
};
std::vector<TiffCodec> HeightMapCodecs();
// 16-bit signed surfaces that codecs treat very differently: flat ones that pack thousands of times
// smaller (in strips of 64 rows and in one strip), all-null ones, and seeded noise that hardly packs.
// Each is a spec without compression; `heights` are the samples as a reader gives them back.
struct CodecSurface {
  const char* name;
  TiffSpec spec;
  std::vector<int16_t> heights;
};
std::vector<CodecSurface> CodecSurfaces();
// Writes each of CodecSurfaces() with each of HeightMapCodecs() to `file`, and calls check(codec, surface)
// after each; throws std::runtime_error when this libtiff lacks one of the codecs.
void EachCodecSurface(const std::filesystem::path& file,
                      const std::function<void(const TiffCodec&, const CodecSurface&)>& check);

// Surfaces of more samples than the readers decode before they take an image's memory (16 MiB): rows
// wider than a decoder's first try (64 KiB), and narrow rows in strips that the 16 MiB end inside a row
// of (16-bit samples only: the floating-point ones add nothing there). Each is written to `file` with every codec of HeightMapCodecs() and each
// predictor the codec takes (none and horizontal differencing; for floating-point samples the
// floating-point one too), then check(shape, codec, predictor name, spec) is called; a shape comes
// first without codec or predictor. `bits` is 16 (signed samples) or 32 (floating point).
void EachLargeSurface(const std::filesystem::path& file, uint16_t bits,
                      const std::function<void(const std::string& shape, const TiffCodec& codec,
                                               const std::string& predictor, const TiffSpec& spec)>& check);

// GeoTIFF pixel scale and tie point tags (as doubles) for a placement.
std::vector<TiffTag> GeoTags(double sx, double sy, double sz, double ox, double oy, double oz);

// 8-bit grey pixels (width * height) as BMP (8-bit palette or 24-bit) or PNG.
void WriteBmp(const std::filesystem::path& file, uint32_t width, uint32_t height, const std::vector<uint8_t>& grey,
              int bitsPerPixel = 8);
void WritePng(const std::filesystem::path& file, uint32_t width, uint32_t height, const std::vector<uint8_t>& grey);
// 16-bit grey samples as stored, without a gamma chunk.
void WritePng16(const std::filesystem::path& file, uint32_t width, uint32_t height, const std::vector<uint16_t>& grey);

// A point cloud data file with fields x y z and, when given, intensity (float). `kind` is "ascii",
// "binary" or "binary_compressed" (written the way PCL writes it: fields one after another, LZF).
struct PcdPoint {
  float x, y, z, intensity;
};
std::vector<uint8_t> PcdBytes(const std::vector<PcdPoint>& points, uint32_t width, uint32_t height,
                              const std::string& kind, bool withIntensity);

// gdal_translate on the PATH (a test-only dependency)?
bool HaveGdal();
// Writes `values` (rows of width values, row 0 at the top) as an ESRI ASCII grid and has gdal_translate
// turn it into a GeoTIFF with the given output type and creation options. Throws on failure.
void GdalGeoTiff(const std::filesystem::path& file, uint32_t width, uint32_t height, const std::vector<double>& values,
                 double cellSize, double xllCorner, double yllCorner, const std::string& outputType,
                 const std::vector<std::string>& creationOptions, std::optional<double> noData = std::nullopt);

// The pixels of a raster file as gdal_translate reads them: the centre of each pixel (x, y) and its
// value, rows from the top. Throws on failure.
struct GdalPixel {
  double x, y, value;
};
std::vector<GdalPixel> GdalPixels(const std::filesystem::path& file);

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes);

} // namespace SurfaceFiles

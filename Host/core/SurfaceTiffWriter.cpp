#include <algorithm>
#include <cstring>
#include <new>
#include <string>

#include "HostError.h"
#include "SurfaceTiff.h"
#include "TiffSupport.h"

namespace TlPryx {
namespace {

// A growable in-memory file for libtiff, so that the bytes reach the disk through one checked writer.
struct MemoryFile {
  std::vector<uint8_t> bytes;
  uint64_t position = 0;

  static tmsize_t Read(thandle_t self, void* data, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(self);
    if (size < 0 || file->position >= file->bytes.size()) return 0;
    const size_t n = std::min<size_t>(static_cast<size_t>(size), file->bytes.size() - file->position);
    std::memcpy(data, file->bytes.data() + file->position, n);
    file->position += n;
    return static_cast<tmsize_t>(n);
  }
  static tmsize_t Write(thandle_t self, void* data, tmsize_t size) {
    auto* file = static_cast<MemoryFile*>(self);
    if (size < 0) return -1;
    const size_t n = static_cast<size_t>(size);
    try {
      if (file->position + n > file->bytes.size()) file->bytes.resize(file->position + n);
    } catch (const std::bad_alloc&) {
      return -1;
    }
    std::memcpy(file->bytes.data() + file->position, data, n);
    file->position += n;
    return size;
  }
  static toff_t Seek(thandle_t self, toff_t offset, int whence) {
    auto* file = static_cast<MemoryFile*>(self);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    else if (whence == SEEK_END) base = file->bytes.size();
    file->position = base + offset;
    return file->position;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t self) { return static_cast<MemoryFile*>(self)->bytes.size(); }
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}
};

struct Layout {
  uint16_t bitsPerSample;
  uint16_t sampleFormat;
  const uint8_t* rows; // length rows of width samples
  bool withNullValue;
};

void CheckSize(const SurfaceImage& surface, size_t samples) {
  if (surface.width == 0 || surface.length == 0) throw HostError("cannot write an empty surface as TIFF");
  if (samples != surface.PointCount())
    throw HostError("surface data holds " + std::to_string(samples) + " points, its size says " +
                    std::to_string(surface.PointCount()));
}

uint32_t RowsPerStrip(uint32_t width, uint16_t bitsPerSample) {
  const uint64_t rowBytes = uint64_t{width} * bitsPerSample / 8;
  return static_cast<uint32_t>(std::max<uint64_t>(1, (uint64_t{32} << 10) / std::max<uint64_t>(rowBytes, 1)));
}

std::vector<uint8_t> Encode(const SurfaceImage& surface, const Layout& layout) {
  MemoryFile file;
  TiffDiagnostics diagnostics;
  {
    TiffPtr tif(TIFFClientOpenExt("memory", "w", &file, &MemoryFile::Read, &MemoryFile::Write, &MemoryFile::Seek,
                                  &MemoryFile::Close, &MemoryFile::Size, &MemoryFile::Map, &MemoryFile::Unmap,
                                  diagnostics.Options()));
    if (!tif) throw HostError("cannot start a TIFF: " + diagnostics.Reason("libtiff refused"));
    const std::vector<double> scale{surface.scale[0], surface.scale[1], surface.scale[2]};
    const std::vector<double> tiepoint{0.0, 0.0, 0.0, surface.offset[0], surface.offset[1], surface.offset[2]};
    bool ok = RegisterGeoTiffTags(tif.get()) && TIFFSetField(tif.get(), TIFFTAG_IMAGEWIDTH, surface.width) &&
              TIFFSetField(tif.get(), TIFFTAG_IMAGELENGTH, surface.length) &&
              TIFFSetField(tif.get(), TIFFTAG_BITSPERSAMPLE, layout.bitsPerSample) &&
              TIFFSetField(tif.get(), TIFFTAG_SAMPLESPERPIXEL, 1) &&
              TIFFSetField(tif.get(), TIFFTAG_SAMPLEFORMAT, layout.sampleFormat) &&
              TIFFSetField(tif.get(), TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK) &&
              TIFFSetField(tif.get(), TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
              TIFFSetField(tif.get(), TIFFTAG_COMPRESSION, COMPRESSION_ADOBE_DEFLATE) &&
              // The fastest level, with horizontal differencing: neighbouring heights differ little,
              // so the differences pack smaller than the default level packs the heights, in a
              // fraction of its time. Strips of about 32 KiB: one deflate stream per row costs more
              // to start than to run. Every TIFF reader knows all three.
              TIFFSetField(tif.get(), TIFFTAG_ZIPQUALITY, 1) &&
              TIFFSetField(tif.get(), TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL) &&
              TIFFSetField(tif.get(), TIFFTAG_ROWSPERSTRIP, RowsPerStrip(surface.width, layout.bitsPerSample)) &&
              SetDoubleTag(tif.get(), kTagModelPixelScale, scale) &&
              SetDoubleTag(tif.get(), kTagModelTiepoint, tiepoint);
    if (ok && layout.withNullValue) ok = TIFFSetField(tif.get(), TIFFTAG_IMAGEDESCRIPTION, "NullValue=-32768");
    if (!ok) throw HostError("cannot set the TIFF fields: " + diagnostics.Reason("libtiff refused a field"));

    // Whole strips: libtiff then hands each one to libdeflate in one call, which deflates several
    // times faster than zlib's stream does row by row.
    const size_t rowBytes = static_cast<size_t>(surface.width) * layout.bitsPerSample / 8;
    const uint32_t rowsPerStrip = RowsPerStrip(surface.width, layout.bitsPerSample);
    std::vector<uint8_t> strip(rowBytes * rowsPerStrip); // libtiff may encode in place
    for (uint32_t first = 0, index = 0; first < surface.length; first += rowsPerStrip, ++index) {
      const size_t bytes = rowBytes * std::min(rowsPerStrip, surface.length - first);
      std::memcpy(strip.data(), layout.rows + first * rowBytes, bytes);
      if (TIFFWriteEncodedStrip(tif.get(), index, strip.data(), static_cast<tmsize_t>(bytes)) < 0)
        throw HostError("cannot encode TIFF strip " + std::to_string(index) + ": " + diagnostics.Reason("write failed"));
    }
    if (TIFFFlush(tif.get()) != 1) throw HostError("cannot finish the TIFF: " + diagnostics.Reason("flush failed"));
  }
  return std::move(file.bytes);
}

} // namespace

std::vector<uint8_t> EncodeSurfaceTiff(const SurfaceImage& surface) {
  CheckSize(surface, surface.heights.size());
  return Encode(surface, {16, SAMPLEFORMAT_INT, reinterpret_cast<const uint8_t*>(surface.heights.data()), true});
}

std::vector<uint8_t> EncodeIntensityTiff(const SurfaceImage& surface) {
  CheckSize(surface, surface.intensities.size());
  return Encode(surface, {8, SAMPLEFORMAT_UINT, surface.intensities.data(), false});
}

std::filesystem::path IntensityPathFor(const std::filesystem::path& surfaceFile) {
  std::filesystem::path result = surfaceFile;
  result.replace_extension(".intensity.tif");
  return result;
}

} // namespace TlPryx

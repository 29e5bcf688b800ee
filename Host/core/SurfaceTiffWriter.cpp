#include <algorithm>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "ByteSink.h"
#include "HostError.h"
#include "SurfaceTiff.h"
#include "TiffSupport.h"

namespace TlPryx {
namespace {

// libtiff's file procedures over a ByteSink: strips go out as they are encoded, and the header's
// link to the directory is filled in at the end.
struct SinkFile {
  ByteSink* sink;
  uint64_t position = 0;

  static tmsize_t Read(thandle_t, void*, tmsize_t) { return 0; } // written only
  static tmsize_t Write(thandle_t self, void* data, tmsize_t size) {
    auto* file = static_cast<SinkFile*>(self);
    if (size < 0) return -1;
    try {
      file->sink->WriteAt(file->position, {static_cast<const uint8_t*>(data), static_cast<size_t>(size)});
    } catch (...) {
      file->failure = std::current_exception();
      return -1;
    }
    file->position += static_cast<uint64_t>(size);
    return size;
  }
  static toff_t Seek(thandle_t self, toff_t offset, int whence) {
    auto* file = static_cast<SinkFile*>(self);
    uint64_t base = 0;
    if (whence == SEEK_CUR) base = file->position;
    else if (whence == SEEK_END) base = file->sink->Size();
    file->position = base + offset;
    return file->position;
  }
  static int Close(thandle_t) { return 0; }
  static toff_t Size(thandle_t self) { return static_cast<SinkFile*>(self)->sink->Size(); }
  static int Map(thandle_t, void**, toff_t*) { return 0; }
  static void Unmap(thandle_t, void*, toff_t) {}

  std::exception_ptr failure; // the sink's, which libtiff only hears of as a failed write
};

struct Layout {
  uint16_t bitsPerSample;
  uint16_t sampleFormat;
  const uint8_t* rows; // length rows of width samples
  bool withNullValue;
};

void CheckSize(const SurfaceView& surface, size_t samples) {
  if (surface.width == 0 || surface.length == 0) throw HostError("cannot write an empty surface as TIFF");
  if (samples != surface.PointCount())
    throw HostError("surface data holds " + std::to_string(samples) + " points, its size says " +
                    std::to_string(surface.PointCount()));
}

uint32_t RowsPerStrip(uint32_t width, uint16_t bitsPerSample) {
  const uint64_t rowBytes = uint64_t{width} * bitsPerSample / 8;
  return static_cast<uint32_t>(std::max<uint64_t>(1, (uint64_t{32} << 10) / std::max<uint64_t>(rowBytes, 1)));
}

void Encode(const SurfaceView& surface, const Layout& layout, ByteSink& sink, const RowsWritten& rows) {
  SinkFile file{&sink, 0, {}};
  TiffDiagnostics diagnostics;
  // A failure of the sink is the failure to report, not libtiff's account of it.
  const auto fail = [&](const std::string& what) {
    if (file.failure) std::rethrow_exception(file.failure);
    throw HostError(what);
  };
  {
    TiffPtr tif(TIFFClientOpenExt("memory", "w", &file, &SinkFile::Read, &SinkFile::Write, &SinkFile::Seek,
                                  &SinkFile::Close, &SinkFile::Size, &SinkFile::Map, &SinkFile::Unmap,
                                  diagnostics.Options()));
    if (!tif) fail("cannot start a TIFF: " + diagnostics.Reason("libtiff refused"));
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
      const uint32_t count = std::min(rowsPerStrip, surface.length - first);
      const size_t bytes = rowBytes * count;
      std::memcpy(strip.data(), layout.rows + first * rowBytes, bytes);
      if (TIFFWriteEncodedStrip(tif.get(), index, strip.data(), static_cast<tmsize_t>(bytes)) < 0)
        fail("cannot encode TIFF strip " + std::to_string(index) + ": " + diagnostics.Reason("write failed"));
      if (rows) rows(first + count);
    }
    if (TIFFFlush(tif.get()) != 1) fail("cannot finish the TIFF: " + diagnostics.Reason("flush failed"));
  }
}

} // namespace

void WriteSurfaceTiff(const SurfaceView& surface, ByteSink& sink, const RowsWritten& rows) {
  CheckSize(surface, surface.heights.size());
  Encode(surface, {16, SAMPLEFORMAT_INT, reinterpret_cast<const uint8_t*>(surface.heights.data()), true}, sink, rows);
}

void WriteIntensityTiff(const SurfaceView& surface, ByteSink& sink, const RowsWritten& rows) {
  CheckSize(surface, surface.intensities.size());
  Encode(surface, {8, SAMPLEFORMAT_UINT, surface.intensities.data(), false}, sink, rows);
}

std::vector<uint8_t> EncodeSurfaceTiff(const SurfaceImage& surface) {
  MemorySink sink;
  WriteSurfaceTiff(surface.View(), sink);
  return sink.Take();
}

std::vector<uint8_t> EncodeIntensityTiff(const SurfaceImage& surface) {
  MemorySink sink;
  WriteIntensityTiff(surface.View(), sink);
  return sink.Take();
}

std::filesystem::path IntensityPathFor(const std::filesystem::path& surfaceFile) {
  std::filesystem::path result = surfaceFile;
  result.replace_extension(".intensity.tif");
  return result;
}

} // namespace TlPryx

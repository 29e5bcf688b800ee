// TIFF height maps and point clouds through libtiff: striped or tiled, any codec libtiff has (deflate
// and LZW among them), one plane of contiguous samples.
//
// Memory follows the bytes a file really holds (TiffClaim: the pieces lie inside the file, and either
// the codec's bound or a decoded start vouches for the size), and samples go from each strip or tile
// straight into the surface (16-bit strips are decoded into the surface's own rows).
//
// Plain and deflated strips, the layouts nearly every height map has, are read here rather than by
// libtiff, to the same bytes: plain ones straight from the file into the memory they go to, deflated
// ones through libdeflate into it, with no copy through libtiff's buffers. 32-bit samples need the
// whole file's range before the first count: the first half of plain ones is read into the heights'
// own memory and turned into counts there, in place.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <type_traits>
#include <vector>
#include <libdeflate.h>
#include <tiffio.h>
#include <NdZykHelper/TiffClaim.h>
#include <NdZykHelper/TiffFile.h>
#include <zlib.h>
#include <zApi/zType.h>

#include "DecodeSupport.h"
#include "CountKernels.h"

namespace Nd::ZykHelper {

namespace {

using namespace detail;

// Beyond these one strip is decoded a row at a time and a tile is refused: no real file needs more.
constexpr uint64_t kMaxStripBuffer = uint64_t{16} << 20;
constexpr uint64_t kMaxTileBytes = uint64_t{48} << 20;
// Samples are kept whole between the two passes of a conversion only while they are no more than
// this many times the bytes stored, or this small; otherwise the file is decoded twice.
constexpr uint64_t kKeepRatio = 64;
constexpr uint64_t kKeepAlways = uint64_t{32} << 20;

// Plain samples are read and handed over in pieces of this many bytes (a multiple of every sample
// size), small enough to stay in cache between the read and the work on them.
constexpr uint64_t kPiece = uint64_t{512} << 10;

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};

struct DecompressorFree {
  void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

// libtiff's messages for one handle, kept to say why it failed.
class Diagnostics {
public:
  Diagnostics() : options_(TIFFOpenOptionsAlloc()) {
    TIFFOpenOptionsSetErrorHandlerExtR(options_, &Diagnostics::OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options_, &Diagnostics::OnWarning, this);
  }
  Diagnostics(const Diagnostics&) = delete;
  Diagnostics& operator=(const Diagnostics&) = delete;
  ~Diagnostics() { TIFFOpenOptionsFree(options_); }
  TIFFOpenOptions* Options() const { return options_; }
  std::string Reason(const char* fallback) const { return last_.empty() ? fallback : last_; }

private:
  static int OnError(TIFF*, void* self, const char*, const char* format, va_list args) {
    char text[256];
    std::vsnprintf(text, sizeof text, format, args);
    static_cast<Diagnostics*>(self)->last_ = text;
    return 1;
  }
  static int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }
  TIFFOpenOptions* options_;
  std::string last_;
};

std::string Bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// One open TIFF image, checked against the bytes the file holds. Visit() hands over the samples one
// rectangle (a strip or a tile, clipped to the image) at a time: rows of `cols` pixels, `stride` bytes
// apart.
class TiffImage {
public:
  uint32_t width = 0, length = 0;
  uint16_t bits = 0, format = 0, perPixel = 0;
  uint64_t pixelBytes = 0, total = 0, stored = 0;
  std::string description;

  explicit TiffImage(const std::string& path) {
    // Not mapped ("m"): plain strips are then read by libtiff straight into the buffer they go to,
    // one copy from the system's cache, instead of being copied out of a fresh mapping page by page.
    tif_.reset(OpenTiffFile(NativePath(path), "rm", diagnostics_.Options()));
    if (!tif_) Fail(zERROR_NOT_FOUND, "cannot be read as TIFF: " + diagnostics_.Reason("not a TIFF file"));
    TIFF* t = tif_.get();
    uint16_t planar = PLANARCONFIG_CONTIG;
    if (TIFFGetField(t, TIFFTAG_IMAGEWIDTH, &width) != 1 || TIFFGetField(t, TIFFTAG_IMAGELENGTH, &length) != 1)
      Malformed("has no image size");
    TIFFGetFieldDefaulted(t, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(t, TIFFTAG_SAMPLESPERPIXEL, &perPixel);
    TIFFGetFieldDefaulted(t, TIFFTAG_PLANARCONFIG, &planar);
    if (TIFFGetField(t, TIFFTAG_SAMPLEFORMAT, &format) != 1) format = SAMPLEFORMAT_UINT;
    const char* text = nullptr;
    if (TIFFGetField(t, TIFFTAG_IMAGEDESCRIPTION, &text) == 1 && text) description = text;
    if (perPixel > 1 && planar != PLANARCONFIG_CONTIG) Fail(zERROR_UNSUPPORTED, "has separate sample planes");
    if (bits != 16 && bits != 32) Fail(zERROR_UNSUPPORTED, "has " + std::to_string(bits) + "-bit samples");
    const uint64_t points = CheckedPoints(width, length);
    pixelBytes = uint64_t{perPixel} * bits / 8;
    total = points * pixelBytes;
    if (pixelBytes == 0 || total > kMaxPoints * 4) Malformed("claims more data than a surface holds");
    tiled_ = TIFFIsTiled(t) != 0;
    TIFFGetFieldDefaulted(t, TIFFTAG_COMPRESSION, &compression_);
    if (tiled_) {
      TIFFGetField(t, TIFFTAG_TILEWIDTH, &tileWidth_);
      TIFFGetField(t, TIFFTAG_TILELENGTH, &tileLength_);
      const tmsize_t tileBytes = TIFFTileSize(t);
      if (tileWidth_ == 0 || tileLength_ == 0 || tileBytes <= 0 ||
          static_cast<uint64_t>(tileBytes) != uint64_t{tileWidth_} * tileLength_ * pixelBytes)
        Malformed("has an unusable tile size");
      if (static_cast<uint64_t>(tileBytes) > kMaxTileBytes)
        Malformed("has tiles of " + std::to_string(tileWidth_) + " x " + std::to_string(tileLength_) + " pixels (" +
                  Bytes(static_cast<uint64_t>(tileBytes)) + " each), far larger than any surface tile needs");
    } else {
      rowsPerStrip_ = length;
      TIFFGetFieldDefaulted(t, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip_);
      rowsPerStrip_ = std::clamp<uint32_t>(rowsPerStrip_, 1, length);
    }
    CheckStoredBytes();
    uint16_t fillOrder = FILLORDER_MSB2LSB;
    TIFFGetFieldDefaulted(t, TIFFTAG_FILLORDER, &fillOrder);
    const bool deflated = compression_ == COMPRESSION_DEFLATE || compression_ == COMPRESSION_ADOBE_DEFLATE;
    if (deflated) TIFFGetField(t, TIFFTAG_PREDICTOR, &predictor_);
    direct_ = !tiled_ && perPixel == 1 && fillOrder == FILLORDER_MSB2LSB &&
              (Plain() || (deflated && (predictor_ == PREDICTOR_NONE || predictor_ == PREDICTOR_HORIZONTAL)));
    swapped_ = TIFFIsByteSwapped(t) != 0;
    if (direct_ && Plain()) {
      // libtiff reads a plain strip's whole size from its offset, whatever its byte count says.
      const uint64_t fileSize = TIFFGetSizeProc(t)(TIFFClientdata(t));
      for (uint32_t strip = 0; uint64_t{strip} * StripBytes() < total; ++strip) {
        const uint64_t offset = TIFFGetStrileOffset(t, strip);
        if (offset > fileSize || StripSize(strip) > fileSize - offset)
          Malformed("is damaged in strip " + std::to_string(strip) + ": its " + Bytes(StripSize(strip)) +
                    " of samples run past the end of the file (" + Bytes(fileSize) + ")");
      }
    }
    if (direct_ && !Plain()) {
      inflater_.reset(libdeflate_alloc_decompressor());
      if (!inflater_) throw std::bad_alloc();
    }
  }

  // Whether a second pass over the samples costs no more than reading them (no codec).
  bool Plain() const { return compression_ == COMPRESSION_NONE; }

  // Whether the strips are decoded here (DecodeRange, StreamRange) rather than by libtiff.
  bool Direct() const { return direct_; }
  // The decoded bytes of one full strip; strip s starts at s * StripBytes() of the image's bytes.
  uint64_t StripBytes() const { return uint64_t{rowsPerStrip_} * width * pixelBytes; }

  // Direct strips: decodes bytes [from, to) of the image (rows one after another) into `dest`, which
  // stands for byte `from`, and calls after(data, first pixel, pixels) on each piece while it is fresh
  // in cache. Plain strips may be cut between any two samples, deflated ones where a strip starts.
  template <class F> void DecodeRange(uint64_t from, uint64_t to, uint8_t* dest, F&& after) {
    for (uint64_t at = from; at < to;) {
      uint64_t end = 0;
      if (Plain()) {
        end = std::min(to, at + kPiece);
        ReadPlain(at, end, dest + (at - from));
      } else {
        const auto strip = static_cast<uint32_t>(at / StripBytes());
        end = at + StripSize(strip);
        Inflate(strip, dest + (at - from), end - at);
      }
      after(static_cast<const uint8_t*>(dest + (at - from)), static_cast<size_t>(at / pixelBytes),
            static_cast<size_t>((end - at) / pixelBytes));
      at = end;
    }
  }

  // Direct plain strips: bytes [from, to) read a piece at a time into a buffer of this image's,
  // each(data, first pixel, pixels) after each piece.
  template <class F> void StreamRange(uint64_t from, uint64_t to, F&& each) {
    if (!stream_) stream_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(kPiece));
    for (uint64_t at = from; at < to;) {
      const uint64_t end = std::min(to, at + kPiece);
      ReadPlain(at, end, stream_.get());
      each(static_cast<const uint8_t*>(stream_.get()), static_cast<size_t>(at / pixelBytes),
           static_cast<size_t>((end - at) / pixelBytes));
      at = end;
    }
  }

  // Decodes the whole image into `dest` (rows of width * pixelBytes bytes), strips straight into their
  // rows; after(first pixel, pixels) follows each run of pixels decoded, while they are fresh in cache.
  template <class F> void ReadInto(uint8_t* dest, F&& after) {
    TIFF* t = tif_.get();
    const uint64_t rowBytes = uint64_t{width} * pixelBytes;
    if (direct_) {
      DecodeRange(0, total, dest, [&](const uint8_t*, size_t first, size_t n) { after(first, n); });
      return;
    }
    if (tiled_) {
      Visit([&](uint32_t row, uint32_t rows, uint32_t col, uint32_t cols, const uint8_t* data, uint64_t stride) {
        for (uint32_t r = 0; r < rows; ++r) {
          const size_t first = (size_t{row} + r) * width + col;
          std::memcpy(dest + first * pixelBytes, data + r * stride, static_cast<size_t>(cols * pixelBytes));
          after(first, size_t{cols});
        }
      });
      return;
    }
    for (uint32_t row = 0, strip = 0; row < length; row += rowsPerStrip_, ++strip) {
      const uint32_t rows = std::min(rowsPerStrip_, length - row);
      const auto want = static_cast<tmsize_t>(uint64_t{rows} * rowBytes);
      if (TIFFReadEncodedStrip(t, strip, dest + uint64_t{row} * rowBytes, want) != want) Damaged("strip", strip);
      after(size_t{row} * width, size_t{rows} * width);
    }
  }

  template <class F> void Visit(F&& rect) {
    TIFF* t = tif_.get();
    const uint64_t rowBytes = uint64_t{width} * pixelBytes;
    if (!tiled_) {
      for (uint32_t row = 0, strip = 0; row < length; row += rowsPerStrip_, ++strip) {
        const uint32_t rows = std::min(rowsPerStrip_, length - row);
        const uint64_t want = uint64_t{rows} * rowBytes;
        if (want <= kMaxStripBuffer) {
          if (buffer_.size() < want) buffer_.resize(static_cast<size_t>(want));
          const tmsize_t got = TIFFReadEncodedStrip(t, strip, buffer_.data(), static_cast<tmsize_t>(want));
          if (got != static_cast<tmsize_t>(want)) Damaged("strip", strip);
          rect(row, rows, uint32_t{0}, width, buffer_.data(), rowBytes);
        } else {
          // A strip this large is decoded a row at a time (libtiff reads rows of a strip in order).
          if (buffer_.size() < rowBytes) buffer_.resize(static_cast<size_t>(rowBytes));
          for (uint32_t r = row; r < row + rows; ++r) {
            if (TIFFReadScanline(t, buffer_.data(), r, 0) != 1) Damaged("strip", strip);
            rect(r, uint32_t{1}, uint32_t{0}, width, buffer_.data(), rowBytes);
          }
        }
      }
      return;
    }
    const auto tileBytes = static_cast<uint64_t>(TIFFTileSize(t));
    if (buffer_.size() < tileBytes) buffer_.resize(static_cast<size_t>(tileBytes));
    for (uint32_t y = 0; y < length; y += tileLength_)
      for (uint32_t x = 0; x < width; x += tileWidth_) {
        const uint32_t index = TIFFComputeTile(t, x, y, 0, 0);
        if (TIFFReadEncodedTile(t, index, buffer_.data(), static_cast<tmsize_t>(tileBytes)) != static_cast<tmsize_t>(tileBytes))
          Damaged("tile", index);
        rect(y, std::min(tileLength_, length - y), x, std::min(tileWidth_, width - x), buffer_.data(),
             uint64_t{tileWidth_} * pixelBytes);
      }
  }

private:
  uint64_t StripSize(uint32_t strip) const { return std::min(StripBytes(), total - uint64_t{strip} * StripBytes()); }

  // `n` bytes at `offset` of the file, through libtiff's own handle.
  void ReadFile(uint64_t offset, uint8_t* dest, uint64_t n, uint32_t strip) {
    TIFF* t = tif_.get();
    const thandle_t handle = TIFFClientdata(t);
    if (TIFFGetSeekProc(t)(handle, offset, SEEK_SET) != offset) Damaged("strip", strip);
    while (n > 0) {
      const auto part = static_cast<tmsize_t>(std::min<uint64_t>(n, uint64_t{1} << 30));
      if (TIFFGetReadProc(t)(handle, dest, part) != part) Damaged("strip", strip);
      dest += part;
      n -= static_cast<uint64_t>(part);
    }
  }

  // Bytes [from, to) of plain strips, one read for each run of strips that follow each other in the
  // file; then in the machine's byte order.
  void ReadPlain(uint64_t from, uint64_t to, uint8_t* dest) {
    TIFF* t = tif_.get();
    uint64_t runOffset = 0, runBytes = 0, runAt = from;
    uint32_t runStrip = 0;
    for (uint64_t at = from; at < to;) {
      const auto strip = static_cast<uint32_t>(at / StripBytes());
      const uint64_t inStrip = at - uint64_t{strip} * StripBytes();
      const uint64_t n = std::min(to - at, StripSize(strip) - inStrip);
      const uint64_t offset = TIFFGetStrileOffset(t, strip) + inStrip;
      if (runBytes > 0 && runOffset + runBytes == offset) {
        runBytes += n;
      } else {
        if (runBytes > 0) ReadFile(runOffset, dest + (runAt - from), runBytes, runStrip);
        runOffset = offset;
        runBytes = n;
        runAt = at;
        runStrip = strip;
      }
      at += n;
    }
    if (runBytes > 0) ReadFile(runOffset, dest + (runAt - from), runBytes, runStrip);
    if (swapped_) Swap(dest, to - from);
  }

  // The bytes of strip `strip` libtiff would hand its codec: at most this many, which deflate never needs.
  uint64_t StoredBytes(uint32_t strip) const {
    const uint64_t bytes = TIFFGetStrileByteCount(tif_.get(), strip);
    return bytes > (uint64_t{1} << 20) && (bytes - 4096) / 10 > StripBytes() ? StripBytes() * 10 + 4096 : bytes;
  }

  // A deflated strip's stored bytes, read together with the strips that follow it in the file (up to
  // kPiece at once); a strip whose bytes were read already is not read again.
  const uint8_t* RawStrip(uint32_t strip, uint64_t bytes) {
    TIFF* t = tif_.get();
    const uint64_t offset = TIFFGetStrileOffset(t, strip);
    if (offset >= runOffset_ && offset - runOffset_ <= runBytes_ && bytes <= runBytes_ - (offset - runOffset_))
      return raw_.get() + (offset - runOffset_);
    uint64_t end = offset + bytes;
    const uint64_t strips = (total + StripBytes() - 1) / StripBytes();
    for (uint64_t next = uint64_t{strip} + 1; next < strips; ++next) {
      const auto n = static_cast<uint32_t>(next);
      const uint64_t more = StoredBytes(n);
      if (TIFFGetStrileOffset(t, n) != end || end - offset + more > kPiece) break;
      end += more;
    }
    if (rawSize_ < end - offset) {
      raw_ = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(end - offset));
      rawSize_ = end - offset;
    }
    runOffset_ = runBytes_ = 0;
    ReadFile(offset, raw_.get(), end - offset, strip);
    runOffset_ = offset;
    runBytes_ = end - offset;
    return raw_.get();
  }

  // One deflated strip of `size` bytes into `dest`, as libtiff decodes it (the same libdeflate call on
  // the same bytes), then byte order and differencing undone.
  void Inflate(uint32_t strip, uint8_t* dest, uint64_t size) {
    const uint64_t bytes = StoredBytes(strip);
    const uint8_t* raw = RawStrip(strip, bytes);
    const libdeflate_result result =
        libdeflate_zlib_decompress(inflater_.get(), raw, static_cast<size_t>(bytes), dest, static_cast<size_t>(size), nullptr);
    // A strip that holds more than its rows (some writers fill the last one) leaves libdeflate short
    // of room, with the end of `dest` unwritten: zlib then decodes the rows it does hold.
    if (result == LIBDEFLATE_INSUFFICIENT_SPACE) InflateFirstBytes(strip, raw, bytes, dest, size);
    else if (result != LIBDEFLATE_SUCCESS) Damaged("strip", strip, "its deflated data is corrupt or ends too soon");
    if (swapped_) Swap(dest, size);
    if (predictor_ == PREDICTOR_HORIZONTAL) {
      const uint64_t rowBytes = uint64_t{width} * pixelBytes;
      for (uint64_t at = 0; at < size; at += rowBytes)
        bits == 16 ? Accumulate<uint16_t>(dest + at, width) : Accumulate<uint32_t>(dest + at, width);
    }
  }

  void InflateFirstBytes(uint32_t strip, const uint8_t* raw, uint64_t bytes, uint8_t* dest, uint64_t size) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) throw std::bad_alloc();
    z.next_in = const_cast<Bytef*>(raw);
    z.avail_in = static_cast<uInt>(std::min<uint64_t>(bytes, UINT32_MAX));
    z.next_out = dest;
    z.avail_out = static_cast<uInt>(size);
    const int status = inflate(&z, Z_SYNC_FLUSH);
    const bool full = z.avail_out == 0 && (status == Z_OK || status == Z_STREAM_END || status == Z_BUF_ERROR);
    inflateEnd(&z);
    if (!full) Damaged("strip", strip, "its deflated data is corrupt or ends too soon");
  }

  // Horizontal differencing undone along one row (sums wrap, as libtiff's do).
  template <class U> static void Accumulate(uint8_t* row, uint32_t count) {
    U previous = Load<U>(row);
    for (uint32_t i = 1; i < count; ++i) {
      previous = static_cast<U>(previous + Load<U>(row + size_t{i} * sizeof(U)));
      std::memcpy(row + size_t{i} * sizeof(U), &previous, sizeof(U));
    }
  }

  void Swap(uint8_t* p, uint64_t n) const {
    if (bits == 16) {
      for (uint64_t i = 0; i + 2 <= n; i += 2) {
        const uint16_t v = __builtin_bswap16(Load<uint16_t>(p + i));
        std::memcpy(p + i, &v, 2);
      }
    } else {
      for (uint64_t i = 0; i + 4 <= n; i += 4) {
        const uint32_t v = __builtin_bswap32(Load<uint32_t>(p + i));
        std::memcpy(p + i, &v, 4);
      }
    }
  }

  [[noreturn]] void Damaged(const char* what, uint32_t index, const char* reason) const {
    Malformed("is damaged in " + std::string(what) + " " + std::to_string(index) + ": " + reason);
  }

  [[noreturn]] void Damaged(const char* what, uint32_t index) const {
    Malformed("is damaged in " + std::string(what) + " " + std::to_string(index) + ": " +
              diagnostics_.Reason("it decodes to fewer bytes than its size needs"));
  }

  // The samples the image claims are refused unless its bytes can hold them (TiffClaim's rule).
  void CheckStoredBytes() {
    TiffClaim::Layout layout{tiled_, rowsPerStrip_, tileWidth_, tileLength_};
    if (const auto problem = TiffClaim::Problem(tif_.get(), layout, total, &stored))
      Malformed(*problem);
  }

  Diagnostics diagnostics_;
  std::unique_ptr<TIFF, TiffCloser> tif_;
  bool tiled_ = false, direct_ = false, swapped_ = false;
  uint16_t compression_ = COMPRESSION_NONE, predictor_ = PREDICTOR_NONE;
  uint32_t tileWidth_ = 0, tileLength_ = 0, rowsPerStrip_ = 0;
  std::vector<uint8_t> buffer_;
  std::unique_ptr<libdeflate_decompressor, DecompressorFree> inflater_;
  std::unique_ptr<uint8_t[]> raw_, stream_;
  uint64_t rawSize_ = 0, runOffset_ = 0, runBytes_ = 0;
};

// Runs `passes` over the samples of the image, each pass a function of one rectangle as TiffImage
// hands them over. Between passes the samples are either read again (plain strips, or compressed ones
// whose samples would take far more memory than the file holds) or kept from the first decoding.
bool MayKeep(const TiffImage& image);

template <class... Pass> void Passes(TiffImage& image, Pass&&... passes) {
  if (sizeof...(Pass) == 1 || image.Plain() || !MayKeep(image)) {
    (image.Visit(passes), ...);
    return;
  }
  const uint64_t rowBytes = uint64_t{image.width} * image.pixelBytes;
  auto kept = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(image.total));
  image.Visit([&](uint32_t row, uint32_t rows, uint32_t col, uint32_t cols, const uint8_t* data, uint64_t stride) {
    for (uint32_t r = 0; r < rows; ++r)
      std::memcpy(kept.get() + (uint64_t{row} + r) * rowBytes + uint64_t{col} * image.pixelBytes, data + r * stride,
                  static_cast<size_t>(cols * image.pixelBytes));
  });
  (passes(uint32_t{0}, image.length, uint32_t{0}, image.width, static_cast<const uint8_t*>(kept.get()), rowBytes), ...);
}

// Calls f(source row, first pixel index, pixels) for each row of a rectangle, the index counting pixels
// row by row over the whole image.
template <class F>
inline void EachRow(uint32_t width, uint32_t row, uint32_t rows, uint32_t col, uint32_t cols, const uint8_t* data,
                    uint64_t stride, F&& f) {
  for (uint32_t r = 0; r < rows; ++r) f(data + r * stride, (size_t{row} + r) * width + col, cols);
}

// A null value as a sample of type T, when one can equal it.
template <class T> struct NullAs {
  bool has = false;
  T value{};
  NullAs() = default;
  explicit NullAs(double null) {
    if constexpr (std::is_floating_point_v<T>) {
      value = static_cast<T>(null);
      has = static_cast<double>(value) == null;
    } else if (null >= static_cast<double>(std::numeric_limits<T>::min()) &&
               null <= static_cast<double>(std::numeric_limits<T>::max()) && std::floor(null) == null) {
      value = static_cast<T>(null);
      has = true;
    }
  }
};


template <class T> void RowRange(const uint8_t* src, uint32_t n, const NullAs<T>& null, TypedRange<T>& range) {
  if constexpr (std::is_same_v<T, float>) {
    FloatRangeBy(BestFloatKernel(), src, n, null.has, null.value, range.low, range.high);
  } else {
    if (null.has) RowRangeOf<T, true>(src, n, null.value, range);
    else RowRangeOf<T, false>(src, n, null.value, range);
  }
}

// Counts of n samples; `out` may be `src` itself (each sample is read before its count is written, and
// counts are narrower than samples).
template <class T>
void RowCounts(const uint8_t* src, uint32_t n, const NullAs<T>& null, double base, double inverse, int16_t* out) {
  if constexpr (std::is_same_v<T, float>) {
    FloatCountsBy(BestFloatKernel(), src, n, null.has, null.value, base, inverse, out);
  } else {
    if (null.has) RowCountsOf<T, true>(src, n, null.value, base, inverse, out);
    else RowCountsOf<T, false>(src, n, null.value, base, inverse, out);
  }
}

// "NullValue=" in the description, when it holds a number.
bool DescriptionNull(const std::string& description, double& value) {
  const size_t at = description.find("NullValue=");
  if (at == std::string::npos) return false;
  const std::string text = description.substr(at + 10, description.find('\n', at) - (at + 10));
  char* end = nullptr;
  errno = 0;
  const double v = std::strtod(text.c_str(), &end);
  if (end == text.c_str() || errno == ERANGE) return false;
  value = v;
  return true;
}

struct Range {
  double low = std::numeric_limits<double>::infinity(), high = -std::numeric_limits<double>::infinity();
  bool Any() const { return low <= high; }
};

struct HeightScaling {
  double base = 0, step = 1, zOffset = 0, zScale = 1;
  CountBounds counts; // the counts of the lowest and highest sample (counts rise with the samples)
};

// The count of one sample, as RowCountsOf takes it.
inline int32_t CountOf(double v, double base, double inverse) {
  double x = (v - base) * inverse;
  x = x < -32767.0 ? -32767.0 : x;
  x = x > 32767.0 ? 32767.0 : x;
  return static_cast<int32_t>(RoundEven(x));
}

// How 32-bit samples become counts: floats over their own range in 65534 steps; integers as they
// are while they fit, coarsened by the least whole factor otherwise.
HeightScaling ScalingOf(const Range& range, bool isFloat, const zPoint3d64f& offset, const zPoint3d64f& scale) {
  HeightScaling s;
  s.zOffset = offset.z;
  s.zScale = scale.z;
  const double low = range.low, high = range.high;
  if (range.Any()) {
    if (isFloat) {
      s.base = (low + high) / 2;
      s.step = high > low ? (high - low) / 65534.0 : 1.0;
      s.zOffset = offset.z + s.base;
      s.zScale = s.step;
    } else if (low < -32767 || high > 32767) {
      s.base = std::floor((low + high) / 2);
      s.step = std::ceil((high - low) / 65534.0);
      s.zOffset = offset.z + s.base * scale.z;
      s.zScale = scale.z * s.step;
    }
  } else if (isFloat) {
    s.zScale = 1.0;
  }
  // No step to divide by (one value beyond 16 bits everywhere): the counts are all 0 at the base.
  if (!(s.step > 0.0) || !std::isfinite(1.0 / s.step)) s.step = 1.0;
  if (isFloat && range.Any()) s.zScale = s.step;
  return s;
}

// Whether the samples of a compressed image may be kept whole between two passes (otherwise they are
// decoded twice).
bool MayKeep(const TiffImage& image) { return image.total <= kKeepAlways || image.total <= image.stored * kKeepRatio; }

// Blocks of at most 2^24 samples for the row kernels.
template <class F> void InBlocks(size_t n, F&& f) {
  constexpr size_t kBlock = size_t{1} << 24;
  for (size_t at = 0; at < n; at += kBlock) f(at, static_cast<uint32_t>(std::min(kBlock, n - at)));
}

// ToCounts for direct strips. Plain samples are read twice: the first half into the heights' own
// memory (twice the bytes of their counts), where they become counts in place once the range is
// known, the rest a piece at a time, for the range and again for the counts. Deflated samples are
// decoded once, whole, into a buffer of their own, the range taken strip by strip as they come.
template <class T>
HeightScaling DirectToCounts(TiffImage& image, bool isFloat, const zPoint3d64f& offset, const zPoint3d64f& scale,
                             const NullAs<T>& null, int16_t* h) {
  static_assert(sizeof(T) == 4);
  TypedRange<T> typed;
  auto range = [&](const uint8_t* data, size_t, size_t n) {
    InBlocks(n, [&](size_t at, uint32_t m) { RowRange<T>(data + at * 4, m, null, typed); });
  };
  const uint64_t total = image.total, inPlace = image.Plain() ? total / 8 * 4 : 0;
  auto* own = reinterpret_cast<uint8_t*>(h);
  std::unique_ptr<uint8_t[]> kept;
  if (image.Plain()) {
    // The rest first: the heights' half, read last, is then still largely in cache for its counts.
    image.StreamRange(inPlace, total, range);
    image.DecodeRange(0, inPlace, own, range);
  } else {
    kept = std::make_unique_for_overwrite<uint8_t[]>(static_cast<size_t>(total));
    image.DecodeRange(0, total, kept.get(), range);
  }
  Range whole;
  if (typed.Any()) whole = {static_cast<double>(typed.low), static_cast<double>(typed.high)};
  HeightScaling scaling = ScalingOf(whole, isFloat, offset, scale);
  const double base = scaling.base, inverse = 1.0 / scaling.step;
  auto counts = [&](const uint8_t* data, size_t first, size_t n) {
    InBlocks(n, [&](size_t at, uint32_t m) { RowCounts<T>(data + at * 4, m, null, base, inverse, h + first + at); });
  };
  if (image.Plain()) {
    counts(own, 0, static_cast<size_t>(inPlace / 4));
    image.StreamRange(inPlace, total, counts);
  } else {
    counts(kept.get(), 0, static_cast<size_t>(total / 4));
  }
  if (typed.Any())
    scaling.counts = {CountOf(static_cast<double>(typed.low), base, inverse), CountOf(static_cast<double>(typed.high), base, inverse)};
  return scaling;
}

// The 32-bit samples of type T as 16-bit counts in `h`, and the offset and scale that give them back.
template <class T>
HeightScaling ToCounts(TiffImage& image, bool isFloat, const zPoint3d64f& offset, const zPoint3d64f& scale,
                       double nullValue, int16_t* h) {
  if (image.Direct() && (image.Plain() || MayKeep(image)))
    return DirectToCounts<T>(image, isFloat, offset, scale, NullAs<T>(nullValue), h);
  const uint32_t width = image.width;
  const NullAs<T> null(nullValue);
  TypedRange<T> typed;
  HeightScaling scaling;
  Passes(
      image,
      [&](uint32_t row, uint32_t rows, uint32_t col, uint32_t cols, const uint8_t* data, uint64_t stride) {
        EachRow(width, row, rows, col, cols, data, stride,
                [&](const uint8_t* src, size_t, uint32_t n) { RowRange<T>(src, n, null, typed); });
      },
      [&](uint32_t row, uint32_t rows, uint32_t col, uint32_t cols, const uint8_t* data, uint64_t stride) {
        if (row == 0 && col == 0) {
          Range range;
          if (typed.Any()) range = {static_cast<double>(typed.low), static_cast<double>(typed.high)};
          scaling = ScalingOf(range, isFloat, offset, scale);
        }
        const double base = scaling.base, inverse = 1.0 / scaling.step;
        EachRow(width, row, rows, col, cols, data, stride, [&](const uint8_t* src, size_t first, uint32_t n) {
          RowCounts<T>(src, n, null, base, inverse, h + first);
        });
      });
  if (typed.Any()) {
    const double inverse = 1.0 / scaling.step;
    scaling.counts = {CountOf(static_cast<double>(typed.low), scaling.base, inverse),
                      CountOf(static_cast<double>(typed.high), scaling.base, inverse)};
  }
  return scaling;
}

} // namespace

zStatus LoadTif16bits(std::string path, TlSurface& surface, zAlloc alloc) {
  return Guard(surface, true, [&] {
    TiffImage image(path);
    if (image.bits != 16 || image.perPixel != 1 || (image.format != SAMPLEFORMAT_UINT && image.format != SAMPLEFORMAT_INT))
      Fail(zERROR_UNSUPPORTED, "is not a 16-bit single-sample TIFF");
    double nullValue = 0;
    const bool hasNull = DescriptionNull(image.description, nullValue);
    // Every count is written before the load succeeds: no zero fill.
    Tl::Object heights = MakeArray2(z16s_Type(), image.length, image.width, alloc, false);
    auto* h = static_cast<int16_t*>(zArray2_Data(heights.Get()));
    const uint32_t width = image.width;
    auto* dest = reinterpret_cast<uint8_t*>(h);
    if (image.format == SAMPLEFORMAT_INT) {
      // Counts as stored, decoded into the heights; only the file's null value changes.
      const NullAs<int16_t> null = hasNull ? NullAs<int16_t>(nullValue) : NullAs<int16_t>();
      CountBounds bounds;
      image.ReadInto(dest, [&](size_t first, size_t n) {
        int16_t* __restrict out = h + first;
        if (null.has)
          for (size_t i = 0; i < n; ++i) out[i] = out[i] == null.value ? z16S_NULL : out[i];
        bounds.Add(ScanCounts(out, n));
      });
      CommitHeightMap(surface, std::move(heights), {}, {0.0, 0.0, 0.0}, {1.0, 1.0, 1.0}, &bounds);
      return;
    }
    // Unsigned samples are decoded into the heights too, and turned into counts there. Those above
    // 32767 have no count of their own: the counts are then taken from a base (the middle of the
    // range), coarsened by 2 only when the samples span all 65536 values.
    const NullAs<uint16_t> null = hasNull ? NullAs<uint16_t>(nullValue) : NullAs<uint16_t>();
    TypedRange<uint16_t> range;
    image.ReadInto(dest, [&](size_t first, size_t n) {
      InBlocks(n, [&](size_t at, uint32_t m) { RowRange<uint16_t>(dest + (first + at) * 2, m, null, range); });
    });
    HeightScaling scaling;
    if (range.Any() && range.high > 32767) {
      scaling.base = std::floor((static_cast<double>(range.low) + range.high) / 2);
      // At least 1: samples that all hold one value span nothing.
      scaling.step = std::max(1.0, std::ceil((static_cast<double>(range.high) - range.low) / 65534.0));
    }
    const double base = scaling.base, inverse = 1.0 / scaling.step;
    const auto whole = static_cast<int32_t>(base);
    const bool exact = scaling.step == 1.0;
    const size_t n = size_t{width} * image.length;
    auto* u = reinterpret_cast<uint16_t*>(dest);
    for (size_t i = 0; i < n; ++i) {
      const uint16_t v = u[i];
      // With a step of 1 the count is the whole difference; otherwise rounded as 32-bit ones are.
      const auto count = exact ? static_cast<int16_t>(int32_t{v} - whole)
                               : static_cast<int16_t>(RoundEven(std::clamp((v - base) * inverse, -32767.0, 32767.0)));
      h[i] = null.has && v == null.value ? z16S_NULL : count;
    }
    CommitHeightMap(surface, std::move(heights), {}, {0.0, 0.0, scaling.base}, {1.0, 1.0, scaling.step});
  });
}

zStatus LoadTif32bits(const std::string& path, bool isFloat, const zPoint3d64f& offset, const zPoint3d64f& scale,
                      TlSurface& surface, zAlloc alloc, double nullValue) {
  return Guard(surface, true, [&] {
    TiffImage image(path);
    const bool formatOk = isFloat ? image.format == SAMPLEFORMAT_IEEEFP
                                  : (image.format == SAMPLEFORMAT_INT || image.format == SAMPLEFORMAT_UINT);
    if (image.bits != 32 || image.perPixel != 1 || !formatOk)
      Fail(zERROR_UNSUPPORTED, "is not a 32-bit single-sample TIFF of that type");
    // Every count is written before the load succeeds: no zero fill.
    Tl::Object heights = MakeArray2(z16s_Type(), image.length, image.width, alloc, false);
    auto* h = static_cast<int16_t*>(zArray2_Data(heights.Get()));
    const HeightScaling scaling =
        image.format == SAMPLEFORMAT_IEEEFP ? ToCounts<float>(image, isFloat, offset, scale, nullValue, h)
        : image.format == SAMPLEFORMAT_INT  ? ToCounts<int32_t>(image, isFloat, offset, scale, nullValue, h)
                                            : ToCounts<uint32_t>(image, isFloat, offset, scale, nullValue, h);
    CommitHeightMap(surface, std::move(heights), {}, {offset.x, offset.y, scaling.zOffset},
                    {scale.x, scale.y, scaling.zScale}, &scaling.counts);
  });
}

zStatus LoadTifFloatRGB(std::string path, TlSurface& surface, zAlloc alloc) {
  return Guard(surface, true, [&] {
    TiffImage image(path);
    if (image.bits != 32 || image.perPixel != 3 || image.format != SAMPLEFORMAT_IEEEFP)
      Fail(zERROR_UNSUPPORTED, "is not a TIFF of three float samples per pixel");
    Tl::Object points = MakeArray2(zPoint3d32f_Type(), image.length, image.width, alloc);
    auto* p = static_cast<zPoint3d32f*>(zArray2_Data(points.Get()));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const uint32_t width = image.width;
    Passes(image, [&](uint32_t row, uint32_t rows, uint32_t col, uint32_t cols, const uint8_t* data, uint64_t stride) {
      for (uint32_t r = 0; r < rows; ++r) {
        const uint8_t* in = data + r * stride;
        zPoint3d32f* out = p + (size_t{row} + r) * width + col;
        for (uint32_t c = 0; c < cols; ++c) {
          float v[3];
          std::memcpy(v, in + size_t{c} * 12, 12);
          zPoint3d32f q{v[0], v[1], v[2]};
          if (!std::isfinite(q.x) || !std::isfinite(q.y) || !std::isfinite(q.z)) q = {nan, nan, nan};
          out[c] = q;
        }
      }
    });
    CommitPointCloud(surface, std::move(points), {});
  });
}

} // namespace Nd::ZykHelper

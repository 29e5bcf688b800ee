#include <NdZykHelper/TiffClaim.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace Nd::ZykHelper::TiffClaim {
namespace {

std::string Bytes(uint64_t n) { return std::to_string(n) + (n == 1 ? " byte" : " bytes"); }

// The decoder's first try on a piece; each further try takes four times as much, so that memory
// stays within four times what the decoder really produced.
constexpr uint64_t kFirstTry = uint64_t{64} << 10;

uint64_t PiecesNeeded(TIFF* tif, const Layout& layout) {
  uint32_t width = 0, length = 0;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
  if (layout.tiled) {
    if (layout.tileWidth == 0 || layout.tileLength == 0) return 0;
    return uint64_t{(width + layout.tileWidth - 1) / layout.tileWidth} *
           ((length + layout.tileLength - 1) / layout.tileLength);
  }
  return layout.rowsPerStrip ? (uint64_t{length} + layout.rowsPerStrip - 1) / layout.rowsPerStrip : 0;
}

// Decodes the first pieces, at most kProbeBytes of samples, each in tries that grow as the last one
// decoded in full.
std::optional<std::string> DecodeStart(TIFF* tif, const Layout& layout, uint64_t needed, uint64_t imageBytes) {
  const char* kind = layout.tiled ? "tile" : "strip";
  uint32_t length = 0;
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
  const uint64_t rowBytes =
      static_cast<uint64_t>(std::max<tmsize_t>(layout.tiled ? TIFFTileRowSize64(tif) : TIFFScanlineSize64(tif), 1));
  // A predictor undoes its differences by whole rows only, and a row may be wider than the whole
  // budget: it is switched off for the probe, which counts the codec's bytes and not their values, so
  // that a wide row is decoded in tries that grow as the decoder fills them. It is asked and set only
  // where the codec knows the tag (to the others it is an unknown field, read as a count and values);
  // reading the directory again below brings the file's own value back.
  if (const TIFFField* field = TIFFFindField(tif, TIFFTAG_PREDICTOR, TIFF_ANY); field && !TIFFFieldPassCount(field)) {
    uint16_t predictor = PREDICTOR_NONE;
    TIFFGetField(tif, TIFFTAG_PREDICTOR, &predictor);
    if (predictor != PREDICTOR_NONE && TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_NONE) != 1)
      return std::string("cannot be probed without its predictor");
  }
  // Whole rows of a strip where a row is small (some codecs decode nothing less); elsewhere bytes, so
  // that the first try on a wide row stays small.
  const uint64_t grain = !layout.tiled && rowBytes <= kFirstTry ? rowBytes : 1;
  const auto wholeGrains = [grain](uint64_t bytes) { return (bytes + grain - 1) / grain * grain; };
  const uint64_t budget = std::min(kProbeBytes, imageBytes);
  std::vector<uint8_t> buffer;
  uint64_t decoded = 0;
  for (uint64_t i = 0; i < needed && decoded < budget; ++i) {
    const auto index = static_cast<uint32_t>(i);
    uint64_t pieceBytes = 0;
    if (layout.tiled) {
      pieceBytes = static_cast<uint64_t>(TIFFTileSize64(tif));
    } else {
      const uint64_t first = i * layout.rowsPerStrip;
      pieceBytes = static_cast<uint64_t>(
          TIFFVStripSize64(tif, static_cast<uint32_t>(std::min<uint64_t>(layout.rowsPerStrip, length - first))));
    }
    // The budget's end rounded up to a whole row: a piece is whole rows, so this stays within it.
    const uint64_t want = std::min(pieceBytes, wholeGrains(budget - decoded));
    for (uint64_t attempt = std::min(want, wholeGrains(kFirstTry));;) {
      buffer.resize(static_cast<size_t>(attempt));
      const tmsize_t size = static_cast<tmsize_t>(attempt);
      const tmsize_t got = layout.tiled ? TIFFReadEncodedTile(tif, index, buffer.data(), size)
                                        : TIFFReadEncodedStrip(tif, index, buffer.data(), size);
      if (got != size)
        return std::string("does not decode its ") + kind + " " + std::to_string(i) + " to the " + Bytes(pieceBytes) +
               " of samples its size needs";
      if (attempt == want) break;
      attempt = std::min(want, attempt * 4 / grain * grain);
    }
    decoded += want;
  }
  // Decoding left libtiff inside a piece: read the directory again, so that reading starts afresh.
  if (TIFFSetDirectory(tif, TIFFCurrentDirectory(tif)) != 1) return std::string("cannot read its directory again");
  return std::nullopt;
}

} // namespace

uint64_t MaxExpansion(uint16_t compression) {
  switch (compression) {
  case COMPRESSION_NONE: return 1;
  case COMPRESSION_PACKBITS: return 64; // two bytes make a run of at most 128
  case COMPRESSION_LZW: return 4096;    // a code of at least 9 bits stands for at most 4096 bytes
  case COMPRESSION_ADOBE_DEFLATE:
  case COMPRESSION_DEFLATE: return 1040; // deflate reaches about 1032
  default: return 0;
  }
}

std::optional<std::string> Problem(TIFF* tif, const Layout& layout, uint64_t imageBytes, uint64_t* stored) {
  const char* kind = layout.tiled ? "tile" : "strip";
  const uint64_t needed = PiecesNeeded(tif, layout);
  const uint32_t count = layout.tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  if (needed == 0 || count < needed)
    return "has " + std::to_string(count) + " " + kind + "s where its size needs " + std::to_string(needed);
  const uint64_t fileSize = TIFFGetSizeProc(tif)(TIFFClientdata(tif));
  std::vector<std::pair<uint64_t, uint64_t>> ranges;
  ranges.reserve(static_cast<size_t>(needed));
  for (uint64_t i = 0; i < needed; ++i) {
    int error = 0;
    const auto index = static_cast<uint32_t>(i);
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, index, &error);
    const uint64_t bytes = TIFFGetStrileByteCountWithErr(tif, index, &error);
    if (error) return std::string("has no readable position for ") + kind + " " + std::to_string(i);
    if (offset > fileSize || bytes > fileSize - offset)
      return std::string("has ") + kind + " " + std::to_string(i) + " at bytes " + std::to_string(offset) + " to " +
             std::to_string(offset + bytes) + ", past the end of the file (" + Bytes(fileSize) + ")";
    if (bytes > 0) ranges.emplace_back(offset, offset + bytes);
  }
  std::sort(ranges.begin(), ranges.end());
  uint64_t distinct = 0, end = 0;
  for (const auto& [from, to] : ranges) {
    const uint64_t start = std::max(from, end);
    if (to > start) distinct += to - start;
    end = std::max(end, to);
  }
  if (stored) *stored = distinct;
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  if (const uint64_t ratio = MaxExpansion(compression)) {
    if (distinct * ratio < imageBytes)
      return "needs " + Bytes(imageBytes) + " of samples but it holds " + Bytes(distinct) +
             " of data, which cannot expand to that";
    return std::nullopt;
  }
  return DecodeStart(tif, layout, needed, imageBytes);
}

} // namespace Nd::ZykHelper::TiffClaim

// Whether a TIFF image can hold the samples its size claims, asked before memory is taken for them.
// One rule for every reader of height maps (the host's and the support library's):
//  - every strip or tile the image needs lies inside the file;
//  - where a codec's greatest expansion is known (none, PackBits, LZW, deflate), the distinct bytes
//    those pieces cover (pieces that share bytes count once) can expand to the claim;
//  - otherwise (zstd, LZMA and the rest) a ratio tells a bomb from a flat surface no better than a
//    guess: the first pieces are decoded, up to kProbeBytes of samples, into memory that grows only
//    as the decoder fills it (with any predictor off: it counts bytes, not their values), and an
//    image whose start does not decode is refused.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include <tiffio.h>

namespace Nd::ZykHelper::TiffClaim {

// Samples decoded before the whole image's memory is taken, for codecs without a known bound.
inline constexpr uint64_t kProbeBytes = uint64_t{16} << 20;

struct Layout {
  bool tiled = false;
  uint32_t rowsPerStrip = 0;             // strips: clamped to 1 .. length
  uint32_t tileWidth = 0, tileLength = 0; // tiles
};

// The greatest number of sample bytes one stored byte becomes under `compression`, or 0 when no
// bound is known.
uint64_t MaxExpansion(uint16_t compression);

// Why the open image cannot hold the `imageBytes` of samples its size claims, or nothing: a phrase
// that follows the file's name ("has strip 3 at bytes ..., past the end of the file"). `stored`
// receives the distinct bytes its pieces cover. Asked of a handle as opened, before anything is
// decoded from it; decoding leaves the handle as it was opened: its pieces are then read from the
// start, by strip, tile or row. Memory for the decoded start grows only as the decoder fills it, a
// predictor's wide row as well.
std::optional<std::string> Problem(TIFF* tif, const Layout& layout, uint64_t imageBytes, uint64_t* stored = nullptr);

} // namespace Nd::ZykHelper::TiffClaim

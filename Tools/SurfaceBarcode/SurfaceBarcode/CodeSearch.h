// The code searches: one-dimensional and QR codes with zbar, DataMatrix codes with libdmtx, plain
// and dot-peened. Each answers 1 when it read a code, puts the decoded text into `text` (its whole
// length) and appends the code's outline to `locations`; otherwise it answers 0 and changes neither.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <dmtx.h>
#include <zApi/zDefs.h>
#include <zApi/zObject.h>
#include "Deadline.h"
#include "MatTemplated.h"

namespace Nd::Tools {

using Nd::Vision::MatTemplatedz8u;

// 1 when the decoded bytes are a text the tool reports: not empty, no zero byte inside its length,
// and only line feeds, carriage returns and printable ASCII (32 to 126). Else 0.
int CheckDecodedText(const char* text, size_t length);

// zbar's symbology for a code type (0, every symbology, for types without their own).
int32_t ZbarSymbology(int32_t codeType);

// How many scan lines of `image` (its rows, or its columns) read `text` whole, each line with a
// decoder of its own (zbar's `symbology` as the searches configure it, 0 for every one), along it and
// back, so that halves read the two ways on the one line join; counts up to `enough`. A one-dimensional read counts only when two lines agree so (or two bands of lines along
// the code's bars, each averaged into one), or one line does and the image through the other filter
// (a 3 x 3 median, or none) reads no other text first.
// The lines are tried from line `from` outwards: the count is the same, found sooner near the code.
int LinesReading(const cv::Mat& image, int32_t symbology, bool alongRows, const std::string& text, int enough,
                 int from = 0);

// The moment `timeoutMs` (at least 1) after `start`. The decoder's own addition overflows its
// microseconds on 32-bit longs beyond some 35 minutes, so long limits go in steps.
DmtxTime DeadlineAfter(DmtxTime start, int32_t timeoutMs);

// The strongest edge in `image` as libdmtx's region finder measures it before it follows an edge: at
// each pixel with all eight neighbours, the largest of the four compass gradients (weights 1, 2, 1
// across the ring of neighbours). Stops early once a pixel reaches `enough`.
int StrongestCompassEdge(const MatTemplatedz8u& image, int enough, const Barcode::Deadline* deadline = nullptr);

// The sides of the tiles SearchQRTiles scans, largest first.
inline constexpr int kQRTileSides[] = {512, 256};

// The places EdgeClusters finds that QR tiles are laid over, the most edges first, and the edge they
// start from (a step of some 8 grey levels; the plate's noise raises it).
inline constexpr int kQRTileCandidates = 3;
inline constexpr int kQRTileEdgeStart = 32;

// The QR tiles of an image of `image`'s size over `candidates` (boxes of EdgeClusters): for each tile
// side, a tile about the middle of each of the first kQRTileCandidates boxes that fits in one, kept
// inside the image, unless a tile of that side already holds the box. None for an image no larger
// than a tile.
std::vector<cv::Rect> QRTiles(const cv::Size& image, const std::vector<cv::Rect>& candidates);

// Images wider or longer than this have their DataMatrix search start at EdgeClusters.
inline constexpr int kClusterSearchSide = 512;

// Where codes may lie in `image`: boxes (pixels) around clusters of 16 x 16 blocks that edges cross,
// edges of at least `edgeStart` and four times the image's median edge (its noise), with a block's
// margin; the clusters with the most edge points first, at most 32, none over half the image.
// `deadline`, when given, is checked before each row of blocks (TimeUp, naming `stage`).
std::vector<cv::Rect> EdgeClusters(const MatTemplatedz8u& image, int edgeStart,
                                   const Barcode::Deadline* deadline = nullptr,
                                   const char* stage = "the DataMatrix codes' places were sought");

// The 200 x 200 rectified square of dot-peened DataMatrix codes and its target corners.
inline constexpr int kDotCanvas = 200;

// libdmtx's four edges of `region` from corners p0 (origin) ... p3, in libdmtx coordinates.
void FitRegionToCorners(DmtxRegion& region, const zPoint2d64f& p0, const zPoint2d64f& p1, const zPoint2d64f& p2,
                        const zPoint2d64f& p3);

class CodeSearch {
public:
  explicit CodeSearch(zAlloc allocator = nullptr) : allocator_(allocator) {}
  virtual ~CodeSearch();
  CodeSearch(const CodeSearch&) = delete;
  CodeSearch& operator=(const CodeSearch&) = delete;

  void SetAllocator(zAlloc allocator) { allocator_ = allocator; }
  // The deadline the QR tiles and the DataMatrix search's clusters stop at (TimeUp), or none.
  void SetDeadline(const Barcode::Deadline* deadline) { deadline_ = deadline; }

  virtual int Search1d(MatTemplatedz8u& image, int32_t codeType, std::string& text, zArrayList locations,
                       int32_t& symbolType);
  // Search1d on a copy of `image` through a 3 x 3 median: the plate's grain that a grey image keeps
  // can break zbar's scan lines across narrow bars or along a finder pattern.
  virtual int Search1dSmoothed(MatTemplatedz8u& image, int32_t codeType, std::string& text, zArrayList locations,
                               int32_t& symbolType);
  virtual int SearchQRDot(MatTemplatedz8u& image, std::string& text, zArrayList locations);
  // QR codes in overlapping tiles (QRTiles) about the places where edges stand out (EdgeClusters) of an
  // image wider or longer than the largest tile, for codes a scan of the whole image misses;
  // `symbolType` is zbar's QR type on a read.
  virtual int SearchQRTiles(MatTemplatedz8u& image, std::string& text, zArrayList locations, int32_t& symbolType);
  // `timeoutMs` 0 is no limit; a negative limit is refused (Tl::Exception zERROR_RANGE).
  virtual int Search2d(MatTemplatedz8u& image, int32_t timeoutMs, std::string& text, zArrayList locations);
  virtual int Search2dDot(MatTemplatedz8u& locationImage, MatTemplatedz8u& dotImage, std::string& text,
                          zArrayList locations);

protected:
  zAlloc allocator_;
  const Barcode::Deadline* deadline_ = nullptr;

private:
  int ScanDmtx(MatTemplatedz8u& image, DmtxDecode* decoder, DmtxTime* until, std::string& text, zArrayList locations);
  // `unsmoothed`: the image `image` is the 3 x 3 median of, when it is one.
  int ScanZbar(MatTemplatedz8u& image, int32_t symbology, const char* origin, std::string& text, zArrayList locations,
               int32_t* symbolType, const MatTemplatedz8u* unsmoothed = nullptr);
};

} // namespace Nd::Tools

// Numeric helpers of the profile sort: neighbour counts and estimates of a missing height, clustering
// of a row, the jitter of large-gap fills, the gap fill along Y and the two moving-average filters with
// their workers for the parallel executor.
//
// A row is a span of 16-bit heights, bin b at index b, kHeightNull marking a missing height. The
// functions keep no state of their own; what they need besides their arguments is caller-owned
// scratch (vectors that only grow), so the per-row functions allocate nothing once warm.
#pragma once
#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <type_traits>
#include <vector>
#include <zApi/zDefs.h>
#include <zApi/zParallel.h>

namespace Nd::Tools {

inline constexpr int16_t kHeightNull = -32768;
// Estimates stay inside this range, so an estimate never turns into the null height.
inline constexpr int16_t kEstimateMin = -32767;
inline constexpr int16_t kEstimateMax = 32767;

// A row-major rows x cols block of cells that the caller owns.
template <class T> struct SurfaceView {
  T* data = nullptr;
  size_t rows = 0;
  size_t cols = 0;

  std::span<T> Row(size_t row) const noexcept { return {data + row * cols, cols}; }
  bool Empty() const noexcept { return data == nullptr || rows == 0 || cols == 0; }
};

// The view of any grid with Data(), Rows() and Cols().
template <class G> auto ViewOf(G& grid) noexcept {
  using T = std::remove_pointer_t<decltype(grid.Data())>;
  return SurfaceView<T>{grid.Data(), grid.Rows(), grid.Cols()};
}

// ---- Neighbours and estimates ----
// The windows around `pos`: left [pos - gap - w, pos - gap - 1], right [pos + gap + 1, pos + gap + w)
// (one bin shorter), both clipped to the row.

struct NeighbourCounts {
  int32_t left = 0;  // non-null heights in the left window
  int32_t right = 0; // and in the right window
};

struct Estimate {
  int16_t height = kHeightNull; // null: no estimate
  uint8_t intensity = 0;
  int32_t left = 0;
  int32_t right = 0;
};

NeighbourCounts CountNeighbours(std::span<const int16_t> row, int32_t pos, int32_t gap, int32_t w) noexcept;

// Least-squares line through the non-null heights of both windows, taken at `pos`. A single value
// gives its own height (and intensity). With `intensities` (one per bin, or empty for none) the same
// line is drawn through their intensities, clamped to 0..255.
Estimate EstimateLinear(std::span<const int16_t> row, std::span<const uint8_t> intensities, int32_t pos,
                        int32_t gap, int32_t w) noexcept;
// Mean of the non-null heights of both windows, rounded half away from zero.
Estimate EstimateAverage(std::span<const int16_t> row, int32_t pos, int32_t gap, int32_t w) noexcept;
// Cubic least-squares fit through the non-null heights of both windows, taken at `pos`; no estimate
// with fewer than four values or when the fit fails. `points` is scratch.
Estimate EstimatePolynomial(std::span<const int16_t> row, int32_t pos, int32_t gap, int32_t w,
                            std::vector<zPoint2d64f>& points);
// Sort method 0 linear (without intensities), 1 average, 2 polynomial; any other: no estimate.
Estimate EstimateBySortMethod(int32_t sortMethod, std::span<const int16_t> row, int32_t pos, int32_t gap,
                              int32_t w, std::vector<zPoint2d64f>& points);

// ---- Row checks ----
bool IsRowEmpty(std::span<const int16_t> row) noexcept;
// The row exists (an empty span is none) and holds more than `threshold` non-null heights.
bool HasEnoughValid(std::span<const int16_t> row, int64_t threshold) noexcept;

// ---- Clustering ----

// Labels of a row: labels[b] is the cluster of bin b (0: none); sizes[label] its number of bins (0 for
// label 0 and for labels merged into another). `parent` is scratch.
struct Clusters {
  std::vector<uint32_t> labels;
  std::vector<uint32_t> sizes;
  std::vector<uint32_t> parent;
};

// Two non-null bins i < j belong to one cluster when j - i < `dx` and |H[i] - H[j]| < `dz`, and
// clusters join through every such link, however the links chain. Each cluster keeps the smallest
// label among those it joined. With `remove`, the bins of clusters smaller than `minSize` become null
// with label 0, and their sizes 0.
void ClusterProfile(std::span<int16_t> row, int32_t dx, int32_t dz, int32_t minSize, bool remove,
                    Clusters& clusters);
// Null bins of `row` take the heights of `saved`; when any did, small clusters of the result are
// removed (ClusterProfile with remove set).
void MergeSavedRow(std::span<const int16_t> saved, std::span<int16_t> row, int32_t dx, int32_t dz,
                   int32_t minSize, Clusters& clusters);

// ---- Jitter ----

// The jitter of large-gap fills. One generator per algorithm object: seeded from the steady clock
// unless a seed is given, so a seeded object repeats its fills exactly.
class JitterGenerator {
public:
  JitterGenerator();
  explicit JitterGenerator(uint32_t seed) : engine_(seed) {}
  void Seed(uint32_t seed) { engine_.seed(seed); }
  // Every hand-out of the engine is counted: a row whose fills drew jitter cannot be taken again.
  std::mt19937& Engine() noexcept {
    ++uses_;
    return engine_;
  }
  uint64_t Uses() const noexcept { return uses_; }

private:
  std::mt19937 engine_;
  uint64_t uses_ = 0;
};

// A value in [-amplitude, amplitude); 0 for an amplitude that is not a positive finite number.
double RandomJitter(JitterGenerator& generator, double amplitude) noexcept;

// ---- Surface filters ----

// Scratch of the surface filters, sized for one surface width and reused from surface to surface.
class FilterWorkspace {
public:
  // Room for `workers` concurrent X smoothing calls (at least one) over rows of `cols` bins, for the
  // per-column state of the Y filters, for `ringRows` X-smoothed rows per worker and for `gapRows`
  // gap-filled rows per worker.
  void Prepare(size_t cols, size_t workers, size_t ringRows = 0, size_t gapRows = 0);
  size_t Cols() const noexcept { return cols_; }
  size_t Workers() const noexcept { return workers_; }
  // Throws Tl::Exception(-997) for a worker beyond Workers().
  std::span<int16_t> RowBuffer(size_t worker);
  // Per-column state of one worker, indexed by column. Each worker has its own, apart from the others'
  // by at least a cache line: the sums change on every row, and workers that shared the lines at their
  // columns' edges would stall each other. Throws Tl::Exception(-997) for a worker beyond Workers().
  std::span<int32_t> ColumnSums32(size_t worker = 0);
  std::span<int64_t> ColumnSums64(size_t worker = 0);
  std::span<int32_t> ColumnCounts(size_t worker = 0);
  std::span<int64_t> ColumnLastRows() noexcept { return {lastRows_.data(), cols_}; }
  // Per-worker scratch of SmoothSurface: prefix sums and counts along a row (Cols() + 1 items, with
  // 15 more behind them) and the ring of X-smoothed rows (ringRows x Cols()). Throw Tl::Exception(-997) for a worker beyond Workers().
  std::span<uint32_t> PrefixSums32(size_t worker);
  std::span<int64_t> PrefixSums64(size_t worker);
  std::span<int32_t> PrefixCounts(size_t worker);
  std::span<int16_t> Ring(size_t worker);
  // Per-worker scratch of the gap fill run inside the smoothing bands: gapRows x Cols() rows and, per
  // column, the last row above a null run.
  std::span<int16_t> GapRing(size_t worker);
  std::span<int64_t> GapLastRows(size_t worker);

private:
  size_t cols_ = 0;
  size_t workers_ = 0;
  std::vector<int16_t> rowBuffers_;
  std::vector<int32_t> sums32_;
  std::vector<int64_t> sums64_;
  std::vector<int32_t> counts_;
  std::vector<int64_t> lastRows_;
  std::vector<uint32_t> prefix32_;
  std::vector<int64_t> prefix64_;
  std::vector<int32_t> prefixCounts_;
  std::vector<int16_t> ring_;
  std::vector<int16_t> gapRing_;
  std::vector<int64_t> gapLastRows_;
  size_t stride_ = 0; // items between two workers' column state
  size_t ringRows_ = 0;
  size_t gapRows_ = 0;
};

// Fills, column by column, runs of 1 to `maxGap` null rows that have non-null heights above and below
// by integer linear interpolation (truncating toward zero); runs at the top or bottom stay null.
// `intensities` (empty view for none, else the shape of `heights`) get the same rows interpolated.
// More than one worker takes blocks of columns from the parallel executor as they come free. Throws
// Tl::Exception(-997) for mismatched shapes or a workspace not prepared for the width.
void FillGapsY(SurfaceView<int16_t> heights, SurfaceView<uint8_t> intensities, int32_t maxGap,
               FilterWorkspace& workspace, size_t workers = 1);

// Moving average along X of rows [firstRow, endRow): each bin becomes the mean (integer division) of
// the non-null heights in [b - h, b + h] clipped to the row, or null when there are none; so holes of
// up to h bins are filled. Nothing happens for h <= 0. `rowBuffer` holds at least one row. Throws
// Tl::Exception(-997) for a range outside the surface or a short buffer.
void AverageX(SurfaceView<int16_t> heights, size_t firstRow, size_t endRow, int32_t h, std::span<int16_t> rowBuffer);
// The same along Y for columns [firstCol, endCol), reading `heights` and writing `target` (same shape,
// not the same cells). For h <= 0 the columns are copied. Uses the column state of `worker`, so
// concurrent calls of distinct workers on disjoint columns may share one workspace. Throws
// Tl::Exception(-997) for mismatched shapes, a column range outside the surface, a workspace not
// prepared for the width or a worker beyond its Workers().
void AverageY(SurfaceView<const int16_t> heights, SurfaceView<int16_t> target, size_t firstCol, size_t endCol,
              int32_t h, FilterWorkspace& workspace, size_t worker = 0);

// The whole surface filter: X means of half `hx`, then Y means of half `hy`, each skipped when not
// positive, the same cells as AverageX over all rows followed by AverageY over all columns. With
// hy > 0 the result goes to `target` (the shape of `heights`, other cells) and `heights` is left
// unspecified; otherwise `heights` is smoothed in place. More than one worker cuts the rows into bands
// of `bandRows` (0: chosen from the width and the window) that the workers of the parallel executor
// take as they come free; `workspace` is prepared here. Answers the executor's status (1 when all went
// well). Throws Tl::Exception(-997) for mismatched shapes.
zStatus SmoothSurface(SurfaceView<int16_t> heights, SurfaceView<int16_t> target, int32_t hx, int32_t hy,
                      size_t workers, FilterWorkspace& workspace, size_t bandRows = 0);

// FillGapsY(heights, intensities, maxGap) followed by SmoothSurface(heights, target, hx, hy), the same
// cells, in one round of the executor where the windows allow: each band then fills the gaps of the
// rows it reads in its own scratch (heights are left unspecified, as SmoothSurface leaves them for
// hy > 0) and the intensities of the rows it writes in place. Throws as the two do.
zStatus FillAndSmoothSurface(SurfaceView<int16_t> heights, SurfaceView<uint8_t> intensities, int32_t maxGap,
                             SurfaceView<int16_t> target, int32_t hx, int32_t hy, size_t workers,
                             FilterWorkspace& workspace, size_t bandRows = 0);

// Where the processor has wider vectors than its baseline, the smoothing bands use them, with the
// same results; true makes them keep to the baseline (for tests that compare the two).
void UseBaselineVectors(bool baseline) noexcept;

// What the smoothing workers get as the executor's context.
struct SmoothingJob {
  SurfaceView<int16_t> heights;
  SurfaceView<int16_t> target; // the Y smoothing's output
  int32_t window = 0;          // h
  FilterWorkspace* workspace = nullptr;
};

// Workers for zParallel_Execute with a SmoothingJob as context: AverageX over their share of the rows
// of `heights`, AverageY over their share of its columns; the X worker takes the row buffer of its
// share's number, so call zParallel_Execute with at most workspace->Workers() shares. They answer 1,
// or the failure's status (zFAIL when it has none); no exception leaves them.
zStatus AverageXWorker(zParallelArgs args) noexcept;
zStatus AverageYWorker(zParallelArgs args) noexcept;

} // namespace Nd::Tools

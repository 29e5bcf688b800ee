// The completion of a surface: the end-of-part re-run, the rows of dropped triggers, the filters and
// the closing of the recording.
#include <algorithm>
#include <Tl/Exception.h>
#include <zApi/zParallel.h>

#include "ProfileSortAlgo.h"

namespace Nd::Tools {

void ProfileSortAlgo::FinishSurface(bool learn) {
  ClearUnreachedRows();
  if (learn) LearnObjectLength();
  ReprocessEnd();
  const size_t rows = static_cast<size_t>(std::clamp<int64_t>(resultRows, 0, static_cast<int64_t>(heights.Rows())));
  try {
    // A surface with dropped triggers is built in the spare buffers with exactly rows + D rows; the
    // buffers of the surface in progress come back when the next surface starts.
    Grid<uint8_t>* source = hasIntensity && intensities.Rows() >= rows ? &intensities : nullptr;
    if (dropHandler.InsertDrops(heights, rows, source, droppedHeights, source ? &droppedIntensities : nullptr)) {
      swap(heights, droppedHeights);
      if (source && droppedIntensities.Rows() == heights.Rows()) {
        swap(intensities, droppedIntensities);
        intensitiesAside = 1;
      }
      insertedRows = static_cast<int32_t>(heights.Rows() - rows);
      // The exchanged buffers hold exactly the surface's rows.
      rowCapacity = resultRows = static_cast<int32_t>(heights.Rows());
    }
    FilterSurface();
    dropHandler.ClearInsertedRows(heights, rows);
  } catch (...) {
    RestoreSurfaceBuffers(true);
    throw;
  }
  UpdateSurfaceBox();
  if (runningMode == 1) writer.Finish();
}

void ProfileSortAlgo::RestoreSurfaceBuffers(bool restoreRows) noexcept {
  if (insertedRows == 0) return;
  swap(heights, droppedHeights);
  if (intensitiesAside) swap(intensities, droppedIntensities);
  if (restoreRows) {
    rowCapacity -= insertedRows;
    resultRows -= insertedRows;
    UpdateSurfaceBox();
  }
  insertedRows = 0;
  intensitiesAside = 0;
}

void ProfileSortAlgo::LearnObjectLength() {
  if (objectLength != 0) return;
  int64_t valid = 0, emptySince = 0;
  const int64_t top = std::min<int64_t>(currentRow, static_cast<int64_t>(rowValid.size()) - 1);
  for (int64_t r = top; r >= 1; --r) {
    if (rowValid[static_cast<size_t>(r)]) {
      ++valid;
      emptySince = 0;
    } else {
      ++emptySince;
    }
    if (valid > minProfileCount && emptySince > emptyProfileCount) break;
  }
  objectLength = static_cast<double>(valid) * surfaceScale.y;
}

void ProfileSortAlgo::FilterSurface() {
  constexpr const char* kOrigin = "Nd::Tools::ProfileSortAlgo::FilterSurface";
  // Only the surface's own rows: rows beyond it (a variable-length surface's spare capacity, the frame
  // that found the gate closed) must not leak into its last rows.
  const size_t rows = std::min(static_cast<size_t>(std::max(resultRows, 0)), heights.Rows());
  const size_t cols = heights.Cols();
  if (rows == 0 || cols == 0) return;
  const size_t workers = useMultiThread ? static_cast<size_t>(zParallel_ThreadCount()) : 1;
  filterWorkspace.Prepare(cols, workers);
  const SurfaceView<int16_t> surface{heights.Data(), rows, cols};

  const bool withIntensity = hasIntensity && intensities.Rows() >= rows && intensities.Cols() == cols;
  const SurfaceView<uint8_t> in = withIntensity ? SurfaceView<uint8_t>{intensities.Data(), rows, cols}
                                                : SurfaceView<uint8_t>{};
  if (averageBinYSize >= 1) smoothBuffer.Resize(heights.Rows(), cols, kNullHeight);
  const SurfaceView<int16_t> target = averageBinYSize >= 1 ? SurfaceView<int16_t>{smoothBuffer.Data(), rows, cols}
                                                           : SurfaceView<int16_t>{};
  // The gap fill and the smoothing in one round of the workers where the windows allow.
  TL_CHECK(FillAndSmoothSurface(surface, in, gapFillBinYSize, target, averageBinXSize, averageBinYSize, workers,
                                filterWorkspace),
           kOrigin);
  if (averageBinYSize < 1) return; // a window of no rows leaves the heights as they are
  swap(heights, smoothBuffer);
  // The exchanged buffer's rows beyond the surface hold an older surface.
  std::fill(heights.Data() + rows * cols, heights.Data() + heights.Size(), kNullHeight);
}

} // namespace Nd::Tools

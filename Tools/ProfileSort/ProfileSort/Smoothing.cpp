// The moving-average filters of a finished surface and their workers. Both run a window sum, so their
// cost does not depend on the window size. The Y filter walks the surface row by row with one sum per
// column, reading memory in order instead of striding down columns, in loops without branches on the
// data so that the compiler can vectorise them. A mean is the integer quotient of the sum by the count
// (truncated toward zero); an integer division per cell would cost more than everything else together.
#include <algorithm>
#include <Tl/Exception.h>

#include "ProfileSortAlgoUtils.h"

namespace Nd::Tools {

namespace {

// 32-bit sums hold any window of up to 65535 heights.
bool NarrowSumFits(size_t windowValues) noexcept { return windowValues <= 65535; }

// Windows of up to this many values take their means in float. A sum of at most 512 heights is below
// 2^24, so exact as a float; the quotient is correctly rounded and at most 32767 in size, where rounding
// moves a value by at most 2^-10; a quotient that is not an integer lies at least 1 / count >= 2^-9 from
// the integers on either side. So the truncated float quotient is the integer quotient, bit for bit, and
// unlike an integer division the loop vectorises.
constexpr size_t kMaxFloatWindow = 512;

// out[i] := sum[i] / count[i] truncated, or null where count[i] is 0, for i < n. `inFloat`: every count
// is at most kMaxFloatWindow.
template <class Sum>
void WriteMeans(int16_t* out, size_t n, const Sum* sum, const int32_t* count, bool inFloat) noexcept {
  if constexpr (sizeof(Sum) == sizeof(int32_t)) {
    if (inFloat) {
      for (size_t i = 0; i < n; ++i) {
        const int32_t c = count[i];
        const int32_t mean = static_cast<int32_t>(static_cast<float>(sum[i]) / static_cast<float>(std::max(c, 1)));
        const int32_t present = -static_cast<int32_t>(c > 0); // a blend, not a branch: the loop vectorises
        out[i] = static_cast<int16_t>((mean & present) | (int32_t{kHeightNull} & ~present));
      }
      return;
    }
  }
  for (size_t i = 0; i < n; ++i) out[i] = count[i] > 0 ? static_cast<int16_t>(sum[i] / count[i]) : kHeightNull;
}

template <class Sum> void AverageRows(SurfaceView<int16_t> heights, size_t firstRow, size_t endRow, size_t half,
                                      int16_t* out, bool inFloat) noexcept {
  // The serial running sum fills a chunk of sums and counts, whose means are then taken in one
  // vectorised loop.
  constexpr size_t kChunk = 256;
  Sum sums[kChunk];
  int32_t counts[kChunk];
  const size_t len = heights.cols;
  for (size_t r = firstRow; r < endRow; ++r) {
    int16_t* z = heights.data + r * len;
    Sum sum = 0;
    int32_t count = 0;
    // Nulls are rare and come in runs, so plain branches predict well here: a serial running sum
    // gains nothing from avoiding them.
    for (size_t b = 0, initial = std::min(len, half); b < initial; ++b) {
      if (z[b] == kHeightNull) continue;
      sum += z[b];
      ++count;
    }
    // Window of bin j: [j - h, j + h]; bin j - h - 1 leaves it, bin j + h enters.
    for (size_t start = 0; start < len; start += kChunk) {
      const size_t end = std::min(len, start + kChunk);
      for (size_t j = start; j < end; ++j) {
        if (j > half && z[j - half - 1] != kHeightNull) {
          sum -= z[j - half - 1];
          --count;
        }
        if (len - j > half && z[j + half] != kHeightNull) {
          sum += z[j + half];
          ++count;
        }
        sums[j - start] = sum;
        counts[j - start] = count;
      }
      WriteMeans(out + start, end - start, sums, counts, inFloat);
    }
    std::copy(out, out + len, z);
  }
}

template <class Sum> void EnterRow(const int16_t* z, size_t first, size_t end, Sum* sum, int32_t* count) noexcept {
  for (size_t c = first; c < end; ++c) {
    const bool valid = z[c] != kHeightNull;
    sum[c] += valid ? z[c] : 0;
    count[c] += valid;
  }
}

template <class Sum> void LeaveRow(const int16_t* z, size_t first, size_t end, Sum* sum, int32_t* count) noexcept {
  for (size_t c = first; c < end; ++c) {
    const bool valid = z[c] != kHeightNull;
    sum[c] -= valid ? z[c] : 0;
    count[c] -= valid;
  }
}

template <class Sum> void AverageColumns(SurfaceView<const int16_t> heights, SurfaceView<int16_t> target,
                                         size_t firstCol, size_t endCol, size_t half, Sum* sum, int32_t* count,
                                         bool inFloat) noexcept {
  const size_t rows = heights.rows, cols = heights.cols;
  std::fill(sum + firstCol, sum + endCol, Sum{0});
  std::fill(count + firstCol, count + endCol, 0);
  for (size_t r = 0, initial = std::min(rows, half); r < initial; ++r)
    EnterRow(heights.data + r * cols, firstCol, endCol, sum, count);
  for (size_t r = 0; r < rows; ++r) {
    if (r > half) LeaveRow(heights.data + (r - half - 1) * cols, firstCol, endCol, sum, count);
    if (rows - r > half) EnterRow(heights.data + (r + half) * cols, firstCol, endCol, sum, count);
    WriteMeans(target.data + r * cols + firstCol, endCol - firstCol, sum + firstCol, count + firstCol, inFloat);
  }
}

zStatus StatusOf(const Tl::Exception& e) noexcept { return e.Status() != zOK ? e.Status() : zFAIL; }

} // namespace

void FilterWorkspace::Prepare(size_t cols, size_t workers) {
  workers = std::max<size_t>(workers, 1);
  // 16 items of 4 or 8 bytes between workers: at least one 64-byte line.
  constexpr size_t kApart = 16;
  const size_t stride = cols + kApart;
  rowBuffers_.resize(cols * workers);
  sums32_.resize(stride * workers);
  sums64_.resize(stride * workers);
  counts_.resize(stride * workers);
  lastRows_.resize(cols);
  cols_ = cols;
  workers_ = workers;
  stride_ = stride;
}

std::span<int32_t> FilterWorkspace::ColumnSums32(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::ColumnSums32");
  return {sums32_.data() + worker * stride_, cols_};
}

std::span<int64_t> FilterWorkspace::ColumnSums64(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::ColumnSums64");
  return {sums64_.data() + worker * stride_, cols_};
}

std::span<int32_t> FilterWorkspace::ColumnCounts(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::ColumnCounts");
  return {counts_.data() + worker * stride_, cols_};
}

std::span<int16_t> FilterWorkspace::RowBuffer(size_t worker) {
  if (worker >= workers_) TL_THROW(zERROR_PARAMETER, "Nd::Tools::FilterWorkspace::RowBuffer");
  return {rowBuffers_.data() + worker * cols_, cols_};
}

void AverageX(SurfaceView<int16_t> heights, size_t firstRow, size_t endRow, int32_t h, std::span<int16_t> rowBuffer) {
  if (h <= 0) return;
  if (firstRow > endRow || endRow > heights.rows || rowBuffer.size() < heights.cols)
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::AverageX");
  const size_t half = static_cast<size_t>(h);
  const size_t window = std::min(heights.cols, 2 * half + 1);
  if (NarrowSumFits(window))
    AverageRows<int32_t>(heights, firstRow, endRow, half, rowBuffer.data(), window <= kMaxFloatWindow);
  else
    AverageRows<int64_t>(heights, firstRow, endRow, half, rowBuffer.data(), false);
}

void AverageY(SurfaceView<const int16_t> heights, SurfaceView<int16_t> target, size_t firstCol, size_t endCol,
              int32_t h, FilterWorkspace& workspace, size_t worker) {
  // The window reads rows above the one it writes, so the target must not be the source.
  if (heights.rows != target.rows || heights.cols != target.cols || firstCol > endCol || endCol > heights.cols ||
      workspace.Cols() != heights.cols || (heights.data == target.data && heights.data != nullptr))
    TL_THROW(zERROR_PARAMETER, "Nd::Tools::AverageY");
  const size_t rows = heights.rows, cols = heights.cols;
  if (h <= 0) {
    for (size_t r = 0; r < rows; ++r)
      std::copy(heights.data + r * cols + firstCol, heights.data + r * cols + endCol, target.data + r * cols + firstCol);
    return;
  }
  const size_t half = static_cast<size_t>(h);
  const size_t window = std::min(rows, 2 * half + 1);
  if (NarrowSumFits(window))
    AverageColumns(heights, target, firstCol, endCol, half, workspace.ColumnSums32(worker).data(),
                   workspace.ColumnCounts(worker).data(), window <= kMaxFloatWindow);
  else
    AverageColumns(heights, target, firstCol, endCol, half, workspace.ColumnSums64(worker).data(),
                   workspace.ColumnCounts(worker).data(), false);
}

zStatus AverageXWorker(zParallelArgs args) noexcept {
  try {
    const auto* job = static_cast<const SmoothingJob*>(zParallelArgs_Context(args));
    if (!job || !job->workspace) return zERROR_PARAMETER;
    AverageX(job->heights, zParallelArgs_Begin(args), zParallelArgs_End(args), job->window,
             job->workspace->RowBuffer(zParallelArgs_Worker(args)));
    return zOK;
  } catch (const Tl::Exception& e) {
    return StatusOf(e);
  } catch (...) {
    return zFAIL;
  }
}

zStatus AverageYWorker(zParallelArgs args) noexcept {
  try {
    const auto* job = static_cast<const SmoothingJob*>(zParallelArgs_Context(args));
    if (!job || !job->workspace) return zERROR_PARAMETER;
    const SurfaceView<const int16_t> source{job->heights.data, job->heights.rows, job->heights.cols};
    AverageY(source, job->target, zParallelArgs_Begin(args), zParallelArgs_End(args), job->window, *job->workspace,
             zParallelArgs_Worker(args));
    return zOK;
  } catch (const Tl::Exception& e) {
    return StatusOf(e);
  } catch (...) {
    return zFAIL;
  }
}

} // namespace Nd::Tools

// A surface as the host keeps it for files: heights in counts (z = offset.z + count * scale.z), an
// optional intensity image of the same size, and the placement of the grid.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <vector>

namespace TlPryx {

inline constexpr int16_t kNullHeight = -32768;

// A surface's samples where they already lie (a message's arrays, a SurfaceImage), not owned: what
// the file writers read, so that a surface is never copied to be written.
struct SurfaceView {
  uint32_t width = 0;
  uint32_t length = 0;
  std::span<const int16_t> heights;     // length * width, row after row
  std::span<const uint8_t> intensities; // empty, or length * width
  std::array<double, 3> offset{0.0, 0.0, 0.0};
  std::array<double, 3> scale{1.0, 1.0, 1.0};

  bool HasIntensity() const { return !intensities.empty(); }
  size_t PointCount() const { return static_cast<size_t>(width) * length; }
};

// Told, as a file of a surface is made, how many of its rows are in it so far (for a progress display).
using RowsWritten = std::function<void(uint32_t rows)>;

struct SurfaceImage {
  uint32_t width = 0;  // columns
  uint32_t length = 0; // rows
  std::vector<int16_t> heights;     // length * width, row after row
  std::vector<uint8_t> intensities; // empty, or length * width
  std::array<double, 3> offset{0.0, 0.0, 0.0};
  std::array<double, 3> scale{1.0, 1.0, 1.0};

  bool HasIntensity() const { return !intensities.empty(); }
  size_t PointCount() const { return static_cast<size_t>(width) * length; }
  SurfaceView View() const { return {width, length, heights, intensities, offset, scale}; }
};

} // namespace TlPryx

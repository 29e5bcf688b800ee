// The bounds of one reading's preparation (region image, resampling, binarisation, refinement): the
// reading's deadline, which the engine's time counts against as well, and a working memory in
// proportion to the region.
#pragma once
#include <chrono>
#include <cstdint>
#include <string>

namespace Nd::Tools {

// The preparation may hold this many bytes per pixel of its largest image (the region's, or the
// resampled one): four times a region's 16-bit heights.
inline constexpr uint64_t kPreparationBytesPerPixel = 8;
// Small images get at least this much: lines are padded to words, and sums are kept per column.
inline constexpr uint64_t kMinPreparationBytes = uint64_t{1} << 20;
// What a connected component takes while the component filters hold it (its image, boxes and
// pointers, with the allocator's share).
inline constexpr uint64_t kBytesPerComponent = 320;

class PreparationBounds {
public:
  using Clock = std::chrono::steady_clock;

  // Unbounded: for stages run on their own.
  PreparationBounds() = default;
  // `timeoutMs` from now; `timeoutText` says which limit it is, for the reasons given.
  PreparationBounds(Clock::time_point end, std::string timeoutText);

  bool Passed() const { return bounded_ && Clock::now() >= end_; }
  // Throws Tl::Exception with `origin` and "<timeout text> while <stage>" once the deadline passed.
  void Check(const char* origin, const char* stage) const;

  // The preparation's memory from now on: kPreparationBytesPerPixel for each pixel of the larger of
  // the images seen (the region's, the resampled one), and at least kMinPreparationBytes.
  void SetImagePixels(uint64_t pixels);
  uint64_t MemoryBound() const { return memoryBound_; }
  // Throws Tl::Exception zERROR_MEMORY with `origin` and a reason when `bytes` go beyond the bound.
  void Reserve(uint64_t bytes, const char* origin, const std::string& what) const;

private:
  bool bounded_ = false;
  Clock::time_point end_{};
  std::string timeoutText_;
  uint64_t memoryBound_ = UINT64_MAX;
  uint64_t pixels_ = 0;
};

// Bytes of a Leptonica image of this size and depth (whole 32-bit words per line).
uint64_t PixBytes(uint64_t width, uint64_t height, uint32_t depth);

} // namespace Nd::Tools

// What the surface decoders share: the failure they throw inside, the guard that turns it into a
// status, array owners, size limits and the bounds of a finished surface.
#pragma once
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>
#include <Tl/Object.h>
#include <NdZykHelper/TlSurface.h>
#include <zApi/zArray.h>

namespace Nd::ZykHelper::detail {

// A surface larger than this is a wrong file, not a scan (2^28 points: 16384 x 16384).
inline constexpr uint64_t kMaxPoints = uint64_t{1} << 28;

class DecodeError : public std::runtime_error {
public:
  DecodeError(zStatus status, const std::string& what) : std::runtime_error(what), status_(status) {}
  zStatus Status() const { return status_; }

private:
  zStatus status_;
};

[[noreturn]] inline void Fail(zStatus status, const std::string& what) { throw DecodeError(status, what); }
// A malformed or lying file.
[[noreturn]] inline void Malformed(const std::string& what) { Fail(zERROR_FORMAT, what); }

void SetLastError(const std::string& text);

// Runs `decode` (which fills `surface` on success) with the failure protocol of the decoders.
template <class F> zStatus Guard(TlSurface& surface, bool clearFirst, F&& decode) {
  SetLastError({});
  try {
    if (clearFirst) ClearLoadedData(surface);
    decode();
    return zOK;
  } catch (const DecodeError& e) {
    SetLastError(e.what());
    if (clearFirst) ClearLoadedData(surface);
    return e.Status() == zOK ? zFAIL : e.Status();
  } catch (const std::bad_alloc&) {
    SetLastError("out of memory");
    if (clearFirst) ClearLoadedData(surface);
    return zERROR_MEMORY;
  } catch (const std::exception& e) {
    SetLastError(e.what());
    if (clearFirst) ClearLoadedData(surface);
    return zFAIL;
  }
}

// Checks a width x length against the limit; answers the point count.
uint64_t CheckedPoints(uint64_t width, uint64_t length);
// `zeroed` false leaves the items as the allocator gives them: only for a decoder that writes every
// item before it succeeds (a failed decode releases the array unread).
Tl::Object MakeArray2(zType type, uint32_t rows, uint32_t cols, zAlloc alloc, bool zeroed = true);

// Sets the size, placement and arrays of a height map and its bounds (x and y from the grid, z from
// the valid counts; z bounds stay at their initial values when no count is valid).
// The lowest and highest valid count of a height map; low > high when there is none.
struct CountBounds {
  int32_t low = INT32_MAX, high = INT32_MIN;
  void Add(const CountBounds& other) {
    low = std::min(low, other.low);
    high = std::max(high, other.high);
  }
};
CountBounds ScanCounts(const int16_t* counts, size_t n);
void CommitHeightMap(TlSurface& surface, Tl::Object heights, Tl::Object intensity, const zPoint3d64f& offset,
                     const zPoint3d64f& scale, const CountBounds* known = nullptr);
// The same for a point cloud (zPoint3d32f heights): bounds over the points with finite coordinates.
void CommitPointCloud(TlSurface& surface, Tl::Object points, Tl::Object intensity);

// The system's path for a platform path ("C:/..." mapped as zApi maps it); throws for one it cannot map.
std::filesystem::path NativePath(const std::string& path);

} // namespace Nd::ZykHelper::detail

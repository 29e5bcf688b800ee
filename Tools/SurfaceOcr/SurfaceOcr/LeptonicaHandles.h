// Owners of Leptonica's containers.
#pragma once
#include <memory>
#include <leptonica/allheaders.h>

namespace Nd::Tools {

struct PixDeleter {
  void operator()(PIX* pix) const noexcept { pixDestroy(&pix); }
};
struct BoxDeleter {
  void operator()(BOX* box) const noexcept { boxDestroy(&box); }
};
struct BoxaDeleter {
  void operator()(BOXA* boxa) const noexcept { boxaDestroy(&boxa); }
};
struct PixaDeleter {
  void operator()(PIXA* pixa) const noexcept { pixaDestroy(&pixa); }
};
struct NumaDeleter {
  void operator()(NUMA* numa) const noexcept { numaDestroy(&numa); }
};

using PixPtr = std::unique_ptr<PIX, PixDeleter>;
using BoxPtr = std::unique_ptr<BOX, BoxDeleter>;
using BoxaPtr = std::unique_ptr<BOXA, BoxaDeleter>;
using PixaPtr = std::unique_ptr<PIXA, PixaDeleter>;
using NumaPtr = std::unique_ptr<NUMA, NumaDeleter>;

} // namespace Nd::Tools

// The barcode tool's image matrices: 8-bit grey pixels with a null mask and the mapping from pixels
// to world units, and the 16-bit height matrix they are made from. The pixel array and the mask are
// platform arrays owned by the matrix; OpenCV works on headers over them.
#pragma once
#include <NdVision/HeightImage.h>
#include <cstdint>
#include <opencv2/core.hpp>
#include <Tl/Object.h>
#include <TlVision/TlVision.h>
#include <NdVision/Region.h>
#include <zApi/zArray.h>

namespace Nd::Vision {

enum class BinarizationMethod : int32_t { Niblack = 0, Sauvola = 1, Wolf = 2, Nick = 3 };

// Images larger than this are refused (Tl::Exception zERROR_RANGE) instead of allocated.
inline constexpr uint64_t kMaxImagePixels = 64ull * 1024 * 1024;

class MatTemplatedz16s;

template <class T, int N> class MatTemplated;

template <> class MatTemplated<unsigned char, 0> {
public:
  MatTemplated();
  MatTemplated(const MatTemplated& other); // deep copy
  MatTemplated& operator=(const MatTemplated& other);
  MatTemplated(MatTemplated&& other) noexcept = default;
  MatTemplated& operator=(MatTemplated&& other) noexcept = default;
  ~MatTemplated();

  // A header over the pixel array (no copy); empty without pixels.
  cv::Mat GetMat() const;
  cv::Mat GetMaskMat() const;
  cv::Size GetSize() const;
  // Pixel array and null mask of `size` (new arrays only for another size); answers GetMat.
  cv::Mat GetDestinationMat(cv::Size size);

  zPoint3d64f Offset() const { return offset_; }
  zPoint3d64f Scale() const { return scale_; }
  void SetGeometry(const zPoint3d64f& offset, const zPoint3d64f& scale) {
    offset_ = offset;
    scale_ = scale;
  }
  zPoint3d32f PixelToWorld(int x, int y, int z) const;

  zArray2 Pixels() const { return pixels_.Get(); }
  zArray2 NullMask() const { return mask_.Get(); }

  void Blur(cv::Size& kernel);
  void Open(cv::Size& kernel);
  void Erode(cv::Size& kernel);
  void Dilate(cv::Size& kernel);
  void Resize(cv::Size& size);
  void FlipY();
  // Null pixels take their neighbourhood's level.
  void Inpaint();
  void Binarize(int threshold);
  double Otsu(cv::Size& size);
  void AdaptiveThresholdC(int blockSize, double divisor);
  void niBlackThreshold(double maxValue, int type, int blockSize, double weight, BinarizationMethod method,
                        double r);
  void Negate();
  void CaptureDebugMats() const {}

protected:
  // New zero-filled pixel array and mask of rows x cols (refused above kMaxImagePixels).
  void Allocate(int rows, int cols);
  // A pixel array and mask of rows x cols: the present ones, contents and all, when they have that
  // shape, else new zero-filled ones. The caller writes every pixel and mask item.
  void Reshape(int rows, int cols);
  // No arrays, unit scale, zero offset: what a new matrix holds.
  void Clear();
  void CopyOver(const cv::Mat& result); // result (same size, CV_8UC1) over the pixel array

  Tl::Object pixels_;
  Tl::Object mask_;
  zPoint3d64f scale_{1, 1, 1};
  zPoint3d64f offset_{0, 0, 0};
};

// The surface columns and rows that a corner-style region covers, clipped to the surface.
struct PixelWindow {
  int64_t col = 0, row = 0, cols = 0, rows = 0;
  bool Empty() const { return cols <= 0 || rows <= 0; }
};
PixelWindow RegionWindow(TvSurfaceMsg surface, const Region3d<double>& cornerRegion);

class MatTemplatedz8u : public MatTemplated<unsigned char, 0> {
public:
  MatTemplatedz8u() = default;
  // The surface's intensities inside the corner-style region (empty beside the surface or without
  // intensity); the mask marks the points whose height is null.
  MatTemplatedz8u(TvSurfaceMsg surface, const Region3d<double>& cornerRegion);
  // Raw pixels, for tests and learning: rows x cols from `data` (row order), with offset and scale.
  MatTemplatedz8u(int rows, int cols, const uint8_t* data, const zPoint3d64f& offset, const zPoint3d64f& scale);
  // Heights to grey: the lowest height of the image 0, the highest 255; null heights 0 and masked.
  // Arrays of the same shape are overwritten in place (as by the copy assignment).
  MatTemplatedz8u& operator=(const MatTemplatedz16s& heights);
  // The same through the conversion `range` names; answers what the conversion did.
  HeightGreyMap AssignHeights(const MatTemplatedz16s& heights, HeightGreyRange range);
  // As the constructor from a surface region, into this matrix's arrays where their shape fits.
  void Load(TvSurfaceMsg surface, const Region3d<double>& cornerRegion);
};

// The 16-bit heights of a surface region: a window onto the surface's height array, which it keeps
// alive; nothing is copied.
class MatTemplatedz16s {
public:
  MatTemplatedz16s() = default;
  MatTemplatedz16s(TvSurfaceMsg surface, const Region3d<double>& cornerRegion);
  bool Empty() const { return !heights_ || window_.Empty(); }
  int Rows() const { return static_cast<int>(window_.rows); }
  int Cols() const { return static_cast<int>(window_.cols); }
  // The heights of one row of the window (0 <= row < Rows()).
  const z16s* Row(int row) const;
  zPoint3d64f Offset() const { return offset_; }
  zPoint3d64f Scale() const { return scale_; }

private:
  Tl::Object heights_;
  PixelWindow window_;
  zPoint3d64f scale_{1, 1, 1};
  zPoint3d64f offset_{0, 0, 0};
};

// Fills the pixels that `mask` marks (non-zero) from their known neighbourhood, layer by layer from
// the known border inwards; `dst` receives the result. Without a mask `dst` is a copy of `src`.
void Inpaint(const cv::Mat& src, const cv::Mat& mask, cv::Mat& dst, double radius, int method);

} // namespace Nd::Vision

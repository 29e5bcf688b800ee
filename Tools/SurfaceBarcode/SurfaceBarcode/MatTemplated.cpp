// Operations of the 8-bit image matrix over OpenCV (core and image processing).
#include "MatTemplated.h"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <string>
#include <Tl/Exception.h>
#include <zApi/zType.h>

namespace Nd::Vision {

using Mat8u = MatTemplated<unsigned char, 0>;

namespace {

constexpr const char* kAllocate = "Nd::Vision::MatTemplated::Allocate";

// Wraps the array's memory without copying, using a row step of cols bytes, which assumes
// contiguous 8-bit items; the Mat is valid only while the array lives and is not replaced. A null
// or zero-sized array gives an empty Mat.
cv::Mat Header(zArray2 array) {
  if (array == nullptr) return {};
  const zSize rows = zArray2_Rows(array), cols = zArray2_Cols(array);
  if (rows == 0 || cols == 0) return {};
  return cv::Mat(static_cast<int>(rows), static_cast<int>(cols), CV_8UC1, zArray2_Data(array),
                 static_cast<size_t>(cols));
}

// A deep copy with the same item type and shape; the byte count comes from the item type's size.
Tl::Object Copy(zArray2 array) {
  if (array == nullptr) return {};
  Tl::Object copy;
  const zSize rows = zArray2_Rows(array), cols = zArray2_Cols(array);
  TL_CHECK(zArray2_Construct(copy.Out(), zArray2_ItemType(array), rows, cols, nullptr), "Nd::Vision::MatTemplated");
  const size_t bytes = static_cast<size_t>(rows) * cols * zArray2_ItemType(array)->size;
  if (bytes) std::copy_n(static_cast<const uint8_t*>(zArray2_Data(array)), bytes, static_cast<uint8_t*>(zArray2_Data(copy.Get())));
  return copy;
}

// Both absent, or both present with the same rows, columns and item type.
bool SameShape(zArray2 a, zArray2 b) {
  // Two absent arrays count as the same shape, so empty matrices are assigned in place.
  if (a == nullptr || b == nullptr) return a == b;
  return zArray2_Rows(a) == zArray2_Rows(b) && zArray2_Cols(a) == zArray2_Cols(b) &&
         zArray2_ItemType(a) == zArray2_ItemType(b);
}

// to must already have from's shape, because the byte count is taken from from alone.
void CopyItems(zArray2 to, zArray2 from) {
  if (from == nullptr) return;
  const size_t bytes = static_cast<size_t>(zArray2_Rows(from)) * zArray2_Cols(from) * zArray2_ItemType(from)->size;
  if (bytes) std::copy_n(static_cast<const uint8_t*>(zArray2_Data(from)), bytes, static_cast<uint8_t*>(zArray2_Data(to)));
}

cv::Mat RectKernel(const cv::Size& size) { return cv::getStructuringElement(cv::MORPH_RECT, size, cv::Point(-1, -1)); }

} // namespace

Mat8u::MatTemplated() = default;
Mat8u::~MatTemplated() = default;

// Copy duplicates both arrays, so the new matrix shares no memory with other.
Mat8u::MatTemplated(const MatTemplated& other)
    : pixels_(Copy(other.pixels_.Get())), mask_(Copy(other.mask_.Get())), scale_(other.scale_),
      offset_(other.offset_) {}

Mat8u& Mat8u::operator=(const MatTemplated& other) {
  if (this == &other) return *this;
  // Arrays of the same shape are overwritten in place: images copied for every input set and every
  // learning trial then allocate nothing.
  if (SameShape(pixels_.Get(), other.pixels_.Get()) && SameShape(mask_.Get(), other.mask_.Get())) {
    CopyItems(pixels_.Get(), other.pixels_.Get());
    CopyItems(mask_.Get(), other.mask_.Get());
    scale_ = other.scale_;
    offset_ = other.offset_;
  } else {
    // The full copy is built before the move, so if Copy throws, this matrix is left unchanged.
    MatTemplated copy(other);
    *this = std::move(copy);
  }
  return *this;
}

// Example: 8192 x 8192 is 67108864 pixels, exactly the cap, and is accepted; one more row throws.
void Mat8u::Allocate(int rows, int cols) {
  if (rows < 0 || cols < 0 || static_cast<uint64_t>(rows) * static_cast<uint64_t>(cols) > kMaxImagePixels)
    TL_THROW_TEXT(zERROR_RANGE, kAllocate,
                  "image of " + std::to_string(cols) + " x " + std::to_string(rows) + " pixels is too large");
  // Both arrays are built before either member is replaced, so a failed construction leaves the
  // old arrays in place.
  Tl::Object pixels, mask;
  TL_CHECK(zArray2_Construct(pixels.Out(), z8u_Type(), static_cast<zSize>(rows), static_cast<zSize>(cols), nullptr),
           kAllocate);
  TL_CHECK(zArray2_Construct(mask.Out(), z8u_Type(), static_cast<zSize>(rows), static_cast<zSize>(cols), nullptr),
           kAllocate);
  pixels_ = std::move(pixels);
  mask_ = std::move(mask);
}

// A missing pixel array or mask also forces a new allocation, even when the requested size is 0 x
// 0.
void Mat8u::Reshape(int rows, int cols) {
  const bool same = pixels_ && mask_ && zArray2_Rows(pixels_.Get()) == static_cast<zSize>(rows) &&
                    zArray2_Cols(pixels_.Get()) == static_cast<zSize>(cols) &&
                    zArray2_Rows(mask_.Get()) == static_cast<zSize>(rows) &&
                    zArray2_Cols(mask_.Get()) == static_cast<zSize>(cols);
  if (!same) Allocate(rows, cols);
}

void Mat8u::Clear() {
  pixels_.Reset();
  mask_.Reset();
  scale_ = {1, 1, 1};
  offset_ = {0, 0, 0};
}

// Writes through the returned header change the matrix itself.
cv::Mat Mat8u::GetMat() const { return Header(pixels_.Get()); }
cv::Mat Mat8u::GetMaskMat() const { return Header(mask_.Get()); }

cv::Size Mat8u::GetSize() const {
  if (!pixels_) return {0, 0};
  return {static_cast<int>(zArray2_Cols(pixels_.Get())), static_cast<int>(zArray2_Rows(pixels_.Get()))};
}

cv::Mat Mat8u::GetDestinationMat(cv::Size size) {
  Reshape(size.height, size.width);
  return GetMat();
}

// Computed in double and narrowed to float; for example, x 10, scale.x 0.05 and offset.x 2 give
// 2.5.
zPoint3d32f Mat8u::PixelToWorld(int x, int y, int z) const {
  return {static_cast<float>(x * scale_.x + offset_.x), static_cast<float>(y * scale_.y + offset_.y),
          static_cast<float>(z * scale_.z + offset_.z)};
}

// The result must match the array's size and type; otherwise copyTo would reallocate the temporary
// header and leave the array untouched.
void Mat8u::CopyOver(const cv::Mat& result) { result.copyTo(GetMat()); }

// medianBlur uses only kernel.width as its aperture, which OpenCV requires to be odd.
void Mat8u::Blur(cv::Size& kernel) {
  cv::Mat result;
  cv::medianBlur(GetMat(), result, kernel.width);
  CopyOver(result);
}

// Erosion then dilation with the same rectangle, in place on the array; pixels beyond the edge
// count as 255 in both steps.
void Mat8u::Open(cv::Size& kernel) {
  cv::Mat view = GetMat();
  const cv::Mat k = RectKernel(kernel);
  cv::morphologyEx(view, view, cv::MORPH_ERODE, k, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255, 0, 0, 0));
  cv::morphologyEx(view, view, cv::MORPH_DILATE, k, cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::Scalar(255, 0, 0, 0));
}

// The default border value keeps pixels beyond the edge out of the minimum (and out of the maximum
// in Dilate).
void Mat8u::Erode(cv::Size& kernel) {
  cv::Mat view = GetMat();
  cv::erode(view, view, RectKernel(kernel), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
            cv::morphologyDefaultBorderValue());
}

void Mat8u::Dilate(cv::Size& kernel) {
  cv::Mat view = GetMat();
  cv::dilate(view, view, RectKernel(kernel), cv::Point(-1, -1), 1, cv::BORDER_CONSTANT,
             cv::morphologyDefaultBorderValue());
}

// The size is checked before the same-size shortcut, so a non-positive or oversized request throws
// even when nothing would change.
void Mat8u::Resize(cv::Size& size) {
  const cv::Size old = GetSize();
  const cv::Mat source = GetMat();
  if (size.width <= 0 || size.height <= 0 ||
      static_cast<uint64_t>(size.width) * static_cast<uint64_t>(size.height) > kMaxImagePixels)
    TL_THROW_TEXT(zERROR_RANGE, "Nd::Vision::MatTemplated::Resize",
                  "size " + std::to_string(size.width) + " x " + std::to_string(size.height) + " refused");
  // The same size is the same image (cubic interpolation at the source pixels gives them back).
  if (size == old) return;
  // New arrays are filled first and moved in last, so a failed allocation leaves this matrix as it
  // was.
  MatTemplated resized;
  resized.Allocate(size.height, size.width);
  cv::Mat target = resized.GetMat();
  cv::resize(source, target, size, 0, 0, cv::INTER_CUBIC);
  // The mask uses nearest-neighbour resizing so its items stay 0 or 1, while pixels use cubic
  // interpolation.
  if (mask_) {
    cv::Mat targetMask = resized.GetMaskMat();
    cv::resize(GetMaskMat(), targetMask, size, 0, 0, cv::INTER_NEAREST);
  }
  // The world extent stays the same: 200 columns at 0.1 resized to 100 give a scale of 0.2; the
  // offset does not change.
  scale_.x = old.width * scale_.x / size.width;
  scale_.y = old.height * scale_.y / size.height;
  pixels_ = std::move(resized.pixels_);
  mask_ = std::move(resized.mask_);
}

void Mat8u::FlipY() {
  cv::Mat view = GetMat();
  if (!view.empty()) cv::flip(view, view, 0);
  cv::Mat mask = GetMaskMat();
  if (!mask.empty()) cv::flip(mask, mask, 0);
  // The y offset moves by the image height in world units and the y scale changes sign, so world y
  // runs the opposite way through the rows.
  offset_.y += scale_.y * GetSize().height;
  scale_.y = -scale_.y;
}

// Null pixels take values from the layer-by-layer fill.
void Mat8u::Inpaint() {
  cv::Mat view = GetMat();
  if (view.empty()) return;
  // Without null pixels the fill would copy the image onto itself.
  if (!mask_ || cv::countNonZero(GetMaskMat()) == 0) return;
  cv::Mat result;
  Nd::Vision::Inpaint(view, GetMaskMat(), result, 3.0, 1);
  CopyOver(result);
  cv::Mat mask = GetMaskMat();
  // After the fill no pixel is null any more, so the mask is cleared.
  if (!mask.empty()) mask.setTo(0);
}

// Levels at or above the threshold become 255 and all others 0; with 128, level 128 becomes 255
// and 127 becomes 0.
void Mat8u::Binarize(int threshold) {
  cv::Mat view = GetMat();
  for (int r = 0; r < view.rows; ++r) {
    uint8_t* p = view.ptr<uint8_t>(r);
    for (int c = 0; c < view.cols; ++c) p[c] = static_cast<int>(p[c]) >= threshold ? 255 : 0;
  }
}

// Under THRESH_OTSU, OpenCV picks the level from the histogram, ignoring the 0 passed, and returns
// it; pixels above that level become 255.
double Mat8u::Otsu(cv::Size&) {
  cv::Mat result;
  const double t = cv::threshold(GetMat(), result, 0, 255, cv::THRESH_BINARY | cv::THRESH_OTSU);
  CopyOver(result);
  return t;
}

// Blocks larger than the image's smaller side leave the image unchanged; this also covers an empty
// image.
void Mat8u::AdaptiveThresholdC(int blockSize, double divisor) {
  const cv::Size size = GetSize();
  if (blockSize > std::min(size.width, size.height)) return;
  const cv::Mat view = GetMat();
  const cv::Rect window(size.width / 2 - blockSize / 2, size.height / 2 - blockSize / 2, blockSize, blockSize);
  cv::Scalar mean, stddev;
  cv::meanStdDev(view(window), mean, stddev);
  // The offset C is the standard deviation of a centred blockSize square, divided and truncated:
  // 30 / 1.4 = 21.4 gives 21.
  const double c = static_cast<double>(static_cast<int>(stddev[0] / divisor));
  // In place: OpenCV takes the local means into a buffer of its own when source and result are one.
  cv::Mat result = view;
  cv::adaptiveThreshold(view, result, 255, cv::ADAPTIVE_THRESH_GAUSSIAN_C, cv::THRESH_BINARY, blockSize, c);
}

void Mat8u::niBlackThreshold(double maxValue, int type, int blockSize, double weight, BinarizationMethod method,
                             double r) {
  type &= cv::THRESH_MASK;
  const cv::Mat src = GetMat();
  cv::Mat mean, sqmean;
  // Local mean and mean square are computed as floats over a blockSize box, with replicated
  // borders; the standard deviation is taken from their difference.
  cv::boxFilter(src, mean, CV_32F, cv::Size(blockSize, blockSize), cv::Point(-1, -1), true, cv::BORDER_REPLICATE);
  cv::sqrBoxFilter(src, sqmean, CV_32F, cv::Size(blockSize, blockSize), cv::Point(-1, -1), true,
                   cv::BORDER_REPLICATE);
  const cv::Mat variance = sqmean - mean.mul(mean);
  cv::Mat stddev;
  cv::sqrt(variance, stddev);
  const float w = static_cast<float>(weight);
  cv::Mat thresh;
  switch (method) {
  case BinarizationMethod::Niblack: thresh = mean + stddev * w; break;
  case BinarizationMethod::Sauvola: {
    // Sauvola with r set to 0 uses the largest local standard deviation as its range.
    if (r == 0) cv::minMaxIdx(stddev, nullptr, &r);
    thresh = mean.mul(1. + static_cast<float>(weight) * (stddev / r - 1.));
    break;
  }
  case BinarizationMethod::Wolf: {
    double lo = 0, s = 0;
    cv::minMaxIdx(src, &lo);
    cv::minMaxIdx(stddev, nullptr, &s);
    thresh = mean - static_cast<float>(weight) * (mean - lo - stddev.mul(mean - lo) / s);
    break;
  }
  case BinarizationMethod::Nick: {
    cv::Mat root;
    cv::sqrt(variance + sqmean, root);
    thresh = mean + static_cast<float>(weight) * root;
    break;
  }
  default: CV_Error(cv::Error::StsBadArg, "Unknown binarization method");
  }
  // convertTo rounds and saturates the threshold to the source's 8-bit depth before comparing.
  thresh.convertTo(thresh, src.depth());
  cv::Mat dst(src.size(), src.type());
  cv::Mat mask;
  switch (type) {
  // BINARY sets pixels strictly above the threshold to maxValue, and BINARY_INV sets those at or
  // below it; every other pixel becomes 0.
  case cv::THRESH_BINARY:
  case cv::THRESH_BINARY_INV:
    cv::compare(src, thresh, mask, type == cv::THRESH_BINARY ? cv::CMP_GT : cv::CMP_LE);
    dst.setTo(0);
    dst.setTo(maxValue, mask);
    break;
  // TRUNC replaces pixels above their threshold with the threshold itself.
  case cv::THRESH_TRUNC:
    cv::compare(src, thresh, mask, cv::CMP_GT);
    src.copyTo(dst);
    thresh.copyTo(dst, mask);
    break;
  // TOZERO keeps the pixels above the threshold, and TOZERO_INV those at or below it; the rest
  // become 0.
  case cv::THRESH_TOZERO:
  case cv::THRESH_TOZERO_INV:
    cv::compare(src, thresh, mask, type == cv::THRESH_TOZERO ? cv::CMP_GT : cv::CMP_LE);
    dst.setTo(0);
    src.copyTo(dst, mask);
    break;
  default: CV_Error(cv::Error::StsBadArg, "Unknown threshold type");
  }
  CopyOver(dst);
}

// Each level v becomes 255 - v, in place.
void Mat8u::Negate() {
  cv::Mat view = GetMat();
  if (!view.empty()) cv::bitwise_not(view, view);
}

} // namespace Nd::Vision

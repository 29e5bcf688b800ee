// Images between the platform's 2-D arrays, Leptonica images and OpenCV matrices. Arrays are indexed
// [row][column]; Leptonica pixels are read and written through its own access macros.
#pragma once
#include <Tl/Object.h>
#include <opencv2/core/mat.hpp>
#include <zApi/zDefs.h>
#include <zApi/zObject.h>

#include "LeptonicaHandles.h"

namespace Nd::Tools {

// An 8 bpp image of a z8u array; none for a null or empty array.
PixPtr Array8uToPix(zArray2 array);
// 1 bpp: a set bit gives 255 (Pix1ToArray8u) or 1 (Pix1ToArray16s), a clear bit 0. 8 bpp: the byte.
// zERROR_PARAMETER for a null image or one of another depth.
Tl::Object Pix1ToArray8u(PIX* pix, zAlloc alloc);
Tl::Object Pix1ToArray16s(PIX* pix, zAlloc alloc);
Tl::Object Pix8ToArray8u(PIX* pix, zAlloc alloc);
Tl::Object Pix8ToArray16s(PIX* pix, zAlloc alloc);
// An 8-bit single-channel matrix as an 8 bpp image, and back; none / an empty matrix for anything else.
PixPtr MatToPix(const cv::Mat& mat);
cv::Mat PixToMat(PIX* pix);

} // namespace Nd::Tools

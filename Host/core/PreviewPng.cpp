#include "PreviewPng.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>
#include <string>

#include <png.h>

#include "HostError.h"

namespace TlPryx {
namespace {

struct PngOutput {
  std::vector<uint8_t>* bytes;
  char error[256];
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* output = static_cast<PngOutput*>(png_get_error_ptr(png));
  std::snprintf(output->error, sizeof output->error, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
  try {
    output->bytes->insert(output->bytes->end(), data, data + size);
  } catch (const std::bad_alloc&) {
    png_error(png, "out of memory");
  }
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp, so nothing with a destructor lives in this frame.
bool WriteRows(PngOutput* output, const uint8_t* grey, uint32_t width, uint32_t length) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, output, &OnPngError, &OnPngWarning);
  if (!png) {
    std::snprintf(output->error, sizeof output->error, "libpng could not start");
    return false;
  }
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_set_write_fn(png, output, &AppendBytes, &NoFlush);
  // A preview: written fast rather than small. One filter rather than trying all five on every row;
  // "sub" suits heights that change gradually along a row.
  png_set_compression_level(png, 1);
  png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
  png_set_IHDR(png, info, width, length, 8, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (uint32_t r = 0; r < length; ++r) png_write_row(png, grey + static_cast<size_t>(r) * width);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

std::vector<uint8_t> PreviewGrey(const SurfaceImage& surface) {
  if (surface.heights.size() != surface.PointCount())
    throw HostError("surface data holds " + std::to_string(surface.heights.size()) + " points, its size says " +
                    std::to_string(surface.PointCount()));
  // Without branches, so that the compiler does many heights at a time: the null height is the
  // lowest 16-bit value, so it can only be the highest when every height is null.
  const int16_t* heights = surface.heights.data();
  int lowest = std::numeric_limits<int16_t>::max();
  int highest = std::numeric_limits<int16_t>::min();
  for (size_t i = 0; i < surface.heights.size(); ++i) {
    const int h = heights[i];
    lowest = std::min(lowest, h == kNullHeight ? std::numeric_limits<int16_t>::max() : h);
    highest = std::max(highest, h);
  }
  if (highest == kNullHeight) highest = std::numeric_limits<int>::min();
  std::vector<uint8_t> grey(surface.heights.size(), 0);
  if (lowest > highest) return grey; // nothing but nulls
  // A flat surface has no range to spread: it shows mid grey.
  const auto level = [&](int h) {
    return highest == lowest ? uint8_t{128}
                             : static_cast<uint8_t>(std::lround((h - lowest) * 255.0 / (highest - lowest)));
  };
  // Each height's level once, when the surface has more points than levels: a division and a
  // rounding per point cost more than the rest of the preview.
  const size_t levels = static_cast<size_t>(highest - lowest) + 1;
  if (levels > grey.size()) {
    for (size_t i = 0; i < grey.size(); ++i)
      if (surface.heights[i] != kNullHeight) grey[i] = level(surface.heights[i]);
    return grey;
  }
  std::vector<uint8_t> table(levels + 1, 0); // the last for null heights, which stay black
  for (size_t i = 0; i < levels; ++i) table[i] = level(lowest + static_cast<int>(i));
  for (size_t i = 0; i < grey.size(); ++i) {
    const int16_t h = surface.heights[i];
    grey[i] = table[h == kNullHeight ? levels : static_cast<size_t>(h - lowest)];
  }
  return grey;
}

std::vector<uint8_t> EncodePreviewPng(const SurfaceImage& surface) {
  if (surface.width == 0 || surface.length == 0) throw HostError("cannot write an empty surface as PNG");
  const std::vector<uint8_t> grey = PreviewGrey(surface);
  std::vector<uint8_t> bytes;
  PngOutput output{&bytes, {}};
  if (!WriteRows(&output, grey.data(), surface.width, surface.length))
    throw HostError(std::string("cannot encode the PNG preview: ") + output.error);
  return bytes;
}

} // namespace TlPryx

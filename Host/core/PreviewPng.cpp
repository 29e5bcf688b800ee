#include "PreviewPng.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <exception>
#include <span>
#include <limits>
#include <new>
#include <string>

#include <png.h>

#include "ByteSink.h"
#include "HostError.h"

namespace TlPryx {
namespace {

struct PngOutput {
  ByteSink* sink;
  char error[256];
  std::exception_ptr failure; // the sink's, which libpng only hears of as an error
};

void OnPngError(png_structp png, png_const_charp message) {
  auto* output = static_cast<PngOutput*>(png_get_error_ptr(png));
  std::snprintf(output->error, sizeof output->error, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// The handler ends before libpng jumps: a longjmp out of a catch block leaves the exception caught
// for ever (and std::current_exception() answering it).
void AppendBytes(png_structp png, png_bytep data, png_size_t size) {
  auto* output = static_cast<PngOutput*>(png_get_io_ptr(png));
  try {
    output->sink->Append({data, size});
    return;
  } catch (...) {
    output->failure = std::current_exception();
  }
  png_error(png, "cannot write");
}

void NoFlush(png_structp) {}

// libpng reports errors by longjmp, so nothing with a destructor lives in this frame. Each row is
// made into `grey` (width levels) by row(context, row index, grey) just before it is written.
bool WriteRows(PngOutput* output, void (*row)(const void*, uint32_t, uint8_t*), const void* context, uint8_t* grey,
               uint32_t width, uint32_t length) {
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
  for (uint32_t r = 0; r < length; ++r) {
    row(context, r, grey);
    png_write_row(png, grey);
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

// Heights as grey levels: the lowest valid height 0, the highest 255, a flat surface mid grey, nulls
// black.
class GreyLevels {
public:
  explicit GreyLevels(std::span<const int16_t> heights) {
    // Without branches, so that the compiler does many heights at a time: the null height is the
    // lowest 16-bit value, so it can only be the highest when every height is null.
    int lowest = std::numeric_limits<int16_t>::max();
    int highest = std::numeric_limits<int16_t>::min();
    for (const int16_t h : heights) {
      lowest = std::min(lowest, h == kNullHeight ? std::numeric_limits<int16_t>::max() : int{h});
      highest = std::max(highest, int{h});
    }
    if (highest == kNullHeight) highest = std::numeric_limits<int>::min();
    lowest_ = lowest;
    highest_ = highest;
    if (lowest > highest) return; // nothing but nulls
    // Each height's level once, when the surface has more points than levels: a division and a
    // rounding per point cost more than the rest of the preview.
    const size_t levels = static_cast<size_t>(highest - lowest) + 1;
    if (levels > heights.size()) return;
    table_.assign(levels + 1, 0); // the last for null heights, which stay black
    for (size_t i = 0; i < levels; ++i) table_[i] = Level(lowest + static_cast<int>(i));
  }

  void Row(const int16_t* heights, size_t n, uint8_t* grey) const {
    if (lowest_ > highest_) {
      std::fill(grey, grey + n, uint8_t{0});
    } else if (table_.empty()) {
      for (size_t i = 0; i < n; ++i) grey[i] = heights[i] == kNullHeight ? uint8_t{0} : Level(heights[i]);
    } else {
      const size_t nulls = table_.size() - 1;
      for (size_t i = 0; i < n; ++i) {
        const int16_t h = heights[i];
        grey[i] = table_[h == kNullHeight ? nulls : static_cast<size_t>(h - lowest_)];
      }
    }
  }

private:
  uint8_t Level(int h) const {
    // A flat surface has no range to spread: it shows mid grey.
    return highest_ == lowest_ ? uint8_t{128}
                               : static_cast<uint8_t>(std::lround((h - lowest_) * 255.0 / (highest_ - lowest_)));
  }

  int lowest_ = 0, highest_ = 0;
  std::vector<uint8_t> table_;
};

void CheckHeights(const SurfaceView& surface) {
  if (surface.heights.size() != surface.PointCount())
    throw HostError("surface data holds " + std::to_string(surface.heights.size()) + " points, its size says " +
                    std::to_string(surface.PointCount()));
}

} // namespace

std::vector<uint8_t> PreviewGrey(const SurfaceImage& surface) {
  CheckHeights(surface.View());
  std::vector<uint8_t> grey(surface.heights.size());
  GreyLevels(surface.heights).Row(surface.heights.data(), grey.size(), grey.data());
  return grey;
}

void WritePreviewPng(const SurfaceView& surface, ByteSink& sink, const RowsWritten& written) {
  if (surface.width == 0 || surface.length == 0) throw HostError("cannot write an empty surface as PNG");
  CheckHeights(surface);
  struct Rows {
    GreyLevels levels;
    const SurfaceView* surface;
    const RowsWritten* written;
  } rows{GreyLevels(surface.heights), &surface, &written};
  // Row r is made once the rows before it are packed. Reporting must not throw: libpng's frame
  // cannot unwind.
  const auto row = [](const void* context, uint32_t r, uint8_t* grey) {
    const auto* self = static_cast<const Rows*>(context);
    if (r > 0 && *self->written) (*self->written)(r);
    const uint32_t width = self->surface->width;
    self->levels.Row(self->surface->heights.data() + static_cast<size_t>(r) * width, width, grey);
  };
  std::vector<uint8_t> grey(surface.width);
  PngOutput output{&sink, {}, {}};
  if (!WriteRows(&output, row, &rows, grey.data(), surface.width, surface.length)) {
    if (output.failure) std::rethrow_exception(output.failure);
    throw HostError(std::string("cannot encode the PNG preview: ") + output.error);
  }
  if (written) written(surface.length);
}

std::vector<uint8_t> EncodePreviewPng(const SurfaceImage& surface) {
  MemorySink sink;
  WritePreviewPng(surface.View(), sink);
  return sink.Take();
}

} // namespace TlPryx

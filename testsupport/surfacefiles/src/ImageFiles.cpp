#include <surfacefiles/SurfaceFiles.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <png.h>

namespace SurfaceFiles {

namespace {

// By the wide name on Windows, where a narrow one is read in the ANSI code page.
FILE* OpenForWriting(const std::filesystem::path& file) {
#ifdef _WIN32
  return _wfopen(file.c_str(), L"wb");
#else
  return std::fopen(file.c_str(), "wb");
#endif
}
void Le32(std::vector<uint8_t>& o, uint32_t v) {
  for (int i = 0; i < 4; ++i) o.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
void Le16(std::vector<uint8_t>& o, uint16_t v) {
  o.push_back(static_cast<uint8_t>(v));
  o.push_back(static_cast<uint8_t>(v >> 8));
}
} // namespace

void WriteBytes(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

void WriteBmp(const std::filesystem::path& file, uint32_t width, uint32_t height, const std::vector<uint8_t>& grey,
              int bitsPerPixel) {
  const uint32_t stride = (width * static_cast<uint32_t>(bitsPerPixel) + 31) / 32 * 4;
  const uint32_t palette = bitsPerPixel == 8 ? 1024 : 0;
  const uint32_t offset = 54 + palette;
  std::vector<uint8_t> o{'B', 'M'};
  Le32(o, offset + stride * height);
  Le32(o, 0);
  Le32(o, offset);
  Le32(o, 40);
  Le32(o, width);
  Le32(o, height); // bottom-up
  Le16(o, 1);
  Le16(o, static_cast<uint16_t>(bitsPerPixel));
  for (int i = 0; i < 6; ++i) Le32(o, 0);
  if (bitsPerPixel == 8)
    for (uint32_t i = 0; i < 256; ++i) Le32(o, i | i << 8 | i << 16);
  for (uint32_t r = 0; r < height; ++r) {
    const uint32_t row = height - 1 - r;
    std::vector<uint8_t> line(stride, 0);
    for (uint32_t c = 0; c < width; ++c) {
      const uint8_t g = grey[row * width + c];
      if (bitsPerPixel == 8) line[c] = g;
      else line[3 * c] = line[3 * c + 1] = line[3 * c + 2] = g;
    }
    o.insert(o.end(), line.begin(), line.end());
  }
  WriteBytes(file, o);
}

void WritePng(const std::filesystem::path& file, uint32_t width, uint32_t height, const std::vector<uint8_t>& grey) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = PNG_FORMAT_GRAY;
  const std::unique_ptr<FILE, int (*)(FILE*)> out(OpenForWriting(file), std::fclose);
  if (!out || !png_image_write_to_stdio(&image, out.get(), 0, grey.data(), 0, nullptr))
    throw std::runtime_error("cannot write " + file.string());
}

namespace {

// libpng leaves by longjmp on failure: this frame holds nothing that needs destroying.
bool WritePng16Rows(png_structp png, png_infop info, FILE* out, uint32_t width, uint32_t height, png_bytepp rows) {
  if (setjmp(png_jmpbuf(png))) return false;
  png_init_io(png, out);
  png_set_IHDR(png, info, width, height, 16, PNG_COLOR_TYPE_GRAY, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows);
  png_write_end(png, nullptr);
  return true;
}

} // namespace

void WritePng16(const std::filesystem::path& file, uint32_t width, uint32_t height, const std::vector<uint16_t>& grey) {
  // libpng's simplified writer would tag 16-bit samples as linear light; this writes them plain, as
  // image tools do.
  std::unique_ptr<FILE, int (*)(FILE*)> out(OpenForWriting(file), std::fclose);
  if (!out) throw std::runtime_error("cannot write " + file.string());
  std::vector<uint8_t> bytes(grey.size() * 2);
  for (size_t i = 0; i < grey.size(); ++i) {
    bytes[2 * i] = static_cast<uint8_t>(grey[i] >> 8);
    bytes[2 * i + 1] = static_cast<uint8_t>(grey[i]);
  }
  std::vector<png_bytep> rows(height);
  for (uint32_t r = 0; r < height; ++r) rows[r] = bytes.data() + size_t{r} * width * 2;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  const bool ok = info && WritePng16Rows(png, info, out.get(), width, height, rows.data());
  png_destroy_write_struct(&png, &info);
  if (!ok) throw std::runtime_error("cannot write " + file.string());
}

} // namespace SurfaceFiles

// The surface writers read back by libtiff and libpng themselves, and the files written whole.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <exception>

#include <png.h>
#include <tiffio.h>
#include <surfacefiles/SurfaceFiles.h>

#include "AtomicFile.h"
#include "ByteSink.h"
#include "HostError.h"
#include <host/HostTestSupport.h>
#include "OutputWriter.h"
#include "PreviewPng.h"
#include "SurfaceTiff.h"
#include "TiffSupport.h"

namespace fs = std::filesystem;
using namespace TlPryx;
using namespace TlPryxTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

// Returns an empty vector when the tag is absent; otherwise copies `count` doubles out of the open
// TIFF, so the result stays valid after TIFFClose.
std::vector<double> ReadDoubles(TIFF* tif, uint32_t tag) {
  uint32_t count = 0;
  double* values = nullptr;
  if (TIFFGetField(tif, tag, &count, &values) != 1) return {};
  return std::vector<double>(values, values + count);
}

struct PngPixels {
  uint32_t width = 0, height = 0;
  std::vector<uint8_t> grey;
};

// Decodes through libpng's simplified API, converted to 8-bit grey whatever the file's own format.
// Any failure returns an all-zero PngPixels, which a test checking the size then catches.
PngPixels DecodePng(const fs::path& file) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, file.c_str())) return {};
  image.format = PNG_FORMAT_GRAY;
  // PNG_IMAGE_SIZE is taken after the format is set, so the buffer holds one grey byte per pixel.
  PngPixels pixels{image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 means rows packed at exactly the image width.
  if (!png_image_finish_read(&image, nullptr, pixels.grey.data(), 0, nullptr)) return {};
  return pixels;
}

} // namespace

// Written through the same atomic write used for real output, then opened with libtiff directly
// rather than with the project's own reader.
TEST(TlPryx_SurfaceTiff, TagsAndSamplesReadBackByLibtiff) {
  TempDir dir;
  const SurfaceImage surface = SampleSurface(5, 3, false);
  const fs::path file = dir / "S_0.tif";
  WriteFileAtomic(file, EncodeSurfaceTiff(surface));

  TIFF* tif = TIFFOpen(file.c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint32_t width = 0, length = 0, rowsPerStrip = 0;
  uint16_t bits = 0, format = 0, samples = 0, compression = 0, predictor = 0;
  const char* description = nullptr;
  TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
  TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &length);
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetField(tif, TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetField(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  TIFFGetField(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  TIFFGetField(tif, TIFFTAG_PREDICTOR, &predictor);
  TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &description);
  EXPECT_EQ(width, 5u);
  EXPECT_EQ(length, 3u);
  EXPECT_EQ(bits, 16);
  EXPECT_EQ(format, SAMPLEFORMAT_INT);
  EXPECT_EQ(samples, 1);
  EXPECT_EQ(compression, COMPRESSION_ADOBE_DEFLATE);
  EXPECT_EQ(predictor, PREDICTOR_HORIZONTAL);
  EXPECT_GE(rowsPerStrip, 3u); // one strip
  ASSERT_NE(description, nullptr);
  EXPECT_STREQ(description, "NullValue=-32768");
  // Unregistered tags come back as anonymous fields with a 32-bit count.
  EXPECT_THAT(ReadDoubles(tif, 33550), ElementsAre(0.1, 0.2, 0.002));
  EXPECT_THAT(ReadDoubles(tif, 33922), ElementsAre(0.0, 0.0, 0.0, 5.0, 7.0, 3.0));

  std::vector<int16_t> row(5);
  std::vector<int16_t> all;
  for (uint32_t r = 0; r < 3; ++r) {
    // Answers 1 for each row decoded; rows 0 to 2 are taken in order and together make the whole
    // single strip.
    ASSERT_EQ(TIFFReadScanline(tif, row.data(), r, 0), 1);
    all.insert(all.end(), row.begin(), row.end());
  }
  TIFFClose(tif);
  EXPECT_EQ(all, surface.heights);
  // The sample's second point is the null height; it comes back as the raw value -32768, the same
  // value the description gives as NullValue.
  EXPECT_EQ(all[1], -32768);
}

TEST(TlPryx_SurfaceTiff, RoundTripWithIntensityBeside) {
  TempDir dir;
  const SurfaceImage surface = SampleSurface(4, 6, true);
  // With intensities present, four files are written, and their names come back in this order.
  const auto names = WriteSurfaceFiles(dir.Path(), "Surface_2", surface);
  EXPECT_THAT(names, ElementsAre("Surface_2.tif", "Surface_2.intensity.tif", "Surface_2.png", "Surface_2.srf"));

  // Intensities come back equal, so ReadSurfaceTiff also reads the intensity TIFF lying beside the
  // surface.
  const SurfaceImage back = ReadSurfaceTiff(dir / "Surface_2.tif");
  EXPECT_EQ(back.width, 4u);
  EXPECT_EQ(back.length, 6u);
  EXPECT_EQ(back.heights, surface.heights);
  EXPECT_EQ(back.intensities, surface.intensities);
  EXPECT_EQ(back.offset, surface.offset);
  EXPECT_EQ(back.scale, surface.scale);

  TIFF* tif = TIFFOpen((dir / "Surface_2.intensity.tif").c_str(), "r");
  ASSERT_NE(tif, nullptr);
  uint16_t bits = 0;
  TIFFGetField(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  // The intensity file stores one 8-bit sample per point.
  EXPECT_EQ(bits, 8);
  TIFFClose(tif);
}

// Strips of several rows, differenced, read back exactly: a row wider than a strip, a last strip
// that is not full, odd widths, and the extremes of the height range beside each other.
TEST(TlPryx_SurfaceTiff, StripLayoutsReadBackExactly) {
  struct Case {
    uint32_t width, length;
  };
  // A 1 x 1 image is the smallest. Odd widths and lengths give a last strip that need not be full.
  // At 20001 points, one row (40002 bytes) is larger than 32768 bytes.
  for (const Case& c : {Case{1, 1}, Case{7, 3}, Case{438, 150}, Case{437, 151}, Case{20001, 3}}) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
    TempDir dir;
    SurfaceImage surface;
    surface.width = c.width;
    surface.length = c.length;
    for (size_t i = 0; i < surface.PointCount(); ++i) {
      // 13 leaves remainder 1 when divided by 6, so consecutive points step through the pattern in
      // order: point 0 is the null height, point 1 is 32767 and point 2 is -32767, putting the
      // extremes side by side. i * 7919 wraps when cast to 16 bits.
      const int16_t pattern[] = {kNullHeight, 32767, -32767, 0, static_cast<int16_t>(i * 7919), -1};
      surface.heights.push_back(pattern[(i * 13) % 6]);
      // Intensities wrap modulo 256; for example, point 9 gives 279 - 256 = 23.
      surface.intensities.push_back(static_cast<uint8_t>(i * 31));
    }
    WriteSurfaceFiles(dir.Path(), "S_0", surface);
    const SurfaceImage back = ReadSurfaceTiff(dir / "S_0.tif");
    EXPECT_EQ(back.heights, surface.heights);
    EXPECT_EQ(back.intensities, surface.intensities);

    TIFF* tif = TIFFOpen((dir / "S_0.tif").c_str(), "r");
    ASSERT_NE(tif, nullptr);
    uint32_t rowsPerStrip = 0;
    TIFFGetField(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    const uint32_t strips = TIFFNumberOfStrips(tif);
    TIFFClose(tif);
    EXPECT_GE(rowsPerStrip, 1u);
    // A strip holds at most 32768 bytes, or one row when a single row is larger. At 438 points
    // (876 bytes a row) that allows at most 37 rows; at 20001 points (40002 bytes) it allows
    // exactly 1.
    EXPECT_LE(uint64_t{rowsPerStrip} * c.width * 2, std::max<uint64_t>(32768, uint64_t{c.width} * 2));
    // Strips are the rows divided by rows per strip, rounded up; for example, 150 rows at 37 a
    // strip would give 5 strips, the last holding 2.
    EXPECT_EQ(strips, (c.length + rowsPerStrip - 1) / rowsPerStrip);
  }
}

// Another program reads the files as written (GDAL, a test-only tool): every sample of both TIFFs in
// its place, over several strips, and each pixel placed by the GeoTIFF tags.
TEST(TlPryx_SurfaceTiff, ReadBackByGdal) {
  if (!SurfaceFiles::HaveGdal()) GTEST_SKIP() << "gdal_translate is not installed (scripts/setup installs gdal-bin)";
  TempDir dir;
  const SurfaceImage surface = SampleSurface(600, 60, true); // about 27 rows a strip
  WriteSurfaceFiles(dir.Path(), "S_0", surface);
  struct Case {
    const char* file;
    bool intensity;
  };
  for (const Case& c : {Case{"S_0.tif", false}, Case{"S_0.intensity.tif", true}}) {
    SCOPED_TRACE(c.file);
    // The check below takes the entries in row-major order, one per point, each with a value and a
    // map position.
    const std::vector<SurfaceFiles::GdalPixel> pixels = SurfaceFiles::GdalPixels(dir / c.file);
    ASSERT_EQ(pixels.size(), surface.PointCount());
    size_t wrong = 0;
    for (size_t i = 0; i < pixels.size(); ++i) {
      // Positions are taken at pixel centres, hence the 0.5. x rises with the column and y falls
      // as the row grows; each is scaled by the surface's scale and shifted by its offset.
      const double row = static_cast<double>(i / surface.width) + 0.5;
      const double column = static_cast<double>(i % surface.width) + 0.5;
      const double value = c.intensity ? surface.intensities[i] : surface.heights[i];
      // Mismatches are counted instead of expected one by one, so the 36000 pixels give a single
      // result.
      if (pixels[i].value != value || std::abs(pixels[i].x - (surface.offset[0] + column * surface.scale[0])) > 1e-3 ||
          std::abs(pixels[i].y - (surface.offset[1] - row * surface.scale[1])) > 1e-3)
        ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
  }
}

TEST(TlPryx_SurfaceTiff, ForeignNullValueBecomesTheNullHeight) {
  // A file written by someone else with its own null marker.
  TempDir dir;
  const fs::path file = dir / "foreign.tif";
  TIFF* tif = TIFFOpen(file.c_str(), "w");
  ASSERT_NE(tif, nullptr);
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 3);
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1);
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
  TIFFSetField(tif, TIFFTAG_SAMPLEFORMAT, SAMPLEFORMAT_INT);
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
  // The null marker is one line of a multi-line description, among other text.
  TIFFSetField(tif, TIFFTAG_IMAGEDESCRIPTION, "Scanner X\nNullValue=-9999\n");
  // Both -9999, the file's own marker, and -32768 must read back as the null height.
  int16_t row[3] = {12, -9999, -32768};
  ASSERT_EQ(TIFFWriteScanline(tif, row, 0, 0), 1);
  TIFFClose(tif);

  const SurfaceImage back = ReadSurfaceTiff(file);
  EXPECT_THAT(back.heights, ElementsAre(12, kNullHeight, kNullHeight));
  EXPECT_EQ(back.offset, (std::array<double, 3>{0, 0, 0})); // no tags: the defaults
  EXPECT_EQ(back.scale, (std::array<double, 3>{1, 1, 1}));
}

TEST(TlPryx_SurfaceTiff, RefusesWhatIsNotASurface) {
  TempDir dir;
  WriteText(dir / "text.tif", "not a tiff at all");
  const SurfaceImage surface = SampleSurface(3, 2, true);
  // An 8-bit intensity TIFF under a surface name: libtiff reads it, but its sample type is wrong
  // for a surface.
  WriteFileAtomic(dir / "gray8.tif", EncodeIntensityTiff(surface));
  WriteFileAtomic(dir / "a.tif", EncodeSurfaceTiff(surface));
  SurfaceImage other = SampleSurface(2, 2, true);
  // a.tif is 3 x 2, but the intensity TIFF beside it is 2 x 2, so reading a.tif fails on the size.
  WriteFileAtomic(dir / "a.intensity.tif", EncodeIntensityTiff(other));

  struct Case {
    const char* file;
    const char* message;
  };
  // A missing file and a file that is not a TIFF give the same message.
  for (const Case& c : {Case{"text.tif", "cannot read"}, Case{"gray8.tif", "is not a 16-bit signed surface TIFF"},
                        Case{"missing.tif", "cannot read"}, Case{"a.tif", "does not match the size"}}) {
    SCOPED_TRACE(c.file);
    EXPECT_THAT(HostErrorText([&] { ReadSurfaceTiff(dir / c.file); }), HasSubstr(c.message));
  }
}

namespace {

// A little-endian TIFF of one 16-bit signed plane written field by field, so that its tags can claim
// what its bytes do not hold. `strips` are (offset, byte count) pairs; `data` follows the directory.
std::string HandMadeTiff(uint32_t width, uint32_t length, uint16_t compression, uint32_t rowsPerStrip,
                         std::vector<std::pair<uint32_t, uint32_t>> strips, const std::string& data) {
  // One directory entry. A single value is written into the entry itself; several values go to the
  // arrays after the directory.
  struct Field {
    uint16_t tag, type;
    std::vector<uint32_t> values; // type 3 (SHORT) or 4 (LONG)
  };
  std::vector<uint32_t> offsets, counts;
  // Entries are in ascending tag order. fields[5] and fields[8] start empty and receive the strip
  // offsets and byte counts below, so their positions here must not move.
  std::vector<Field> fields = {{256, 4, {width}}, {257, 4, {length}}, {258, 3, {16}}, {259, 3, {compression}},
                               {262, 3, {1}},     {273, 4, {}},       {277, 3, {1}},  {278, 4, {rowsPerStrip}},
                               {279, 4, {}},      {339, 3, {2}}};
  // The header (8 bytes), the entry count (2), 12 bytes per entry and the 4-byte next-directory
  // offset; with 10 entries this is 8 + 2 + 120 + 4 = 134.
  const uint32_t directoryEnd = 8 + 2 + 12 * static_cast<uint32_t>(fields.size()) + 4;
  const uint32_t arrays = directoryEnd; // the strip lists, when they do not fit in their entries
  // A single strip's offset and count fit inside their entries, so no arrays are written. With n
  // strips, each of the two lists takes 4n bytes.
  const uint32_t listBytes = strips.size() > 1 ? 4 * static_cast<uint32_t>(strips.size()) : 0;
  // Room for both lists, offsets first: two strips put data at 134 + 16 = 150, one strip at 134.
  const uint32_t dataStart = arrays + 2 * listBytes;
  for (auto& [offset, count] : strips) {
    // Given offsets are relative to `data`, so 0 is its first byte.
    offsets.push_back(dataStart + offset);
    counts.push_back(count);
  }
  fields[5].values = offsets;
  fields[8].values = counts;
  std::string out;
  // Writes the low `bytes` bytes of value, least significant first, to match the "II" byte order.
  const auto put = [&out](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xff);
  };
  out += "II";
  put(42, 2);
  put(8, 4);
  put(static_cast<uint32_t>(fields.size()), 2);
  uint32_t nextArray = arrays;
  for (const Field& f : fields) {
    put(f.tag, 2);
    put(f.type, 2);
    put(static_cast<uint32_t>(f.values.size()), 4);
    if (f.values.size() == 1) {
      // A SHORT takes 2 bytes and is padded with 2 zero bytes to fill the 4-byte value slot.
      put(f.values[0], f.type == 3 ? 2 : 4);
      if (f.type == 3) put(0, 2);
    } else {
      // Only the two strip lists can hold several values, and both have strips.size() entries, so
      // each step of listBytes lands on the next list.
      put(nextArray, 4);
      nextArray += listBytes;
    }
  }
  // A next-directory offset of 0: this is the only directory.
  put(0, 4);
  // The lists follow in field order, offsets before counts, matching the pointers written above.
  for (const Field& f : fields)
    if (f.values.size() > 1)
      for (uint32_t v : f.values) put(v, 4);
  return out + data;
}

} // namespace

// A size the bytes present cannot hold is refused before anything is sized from it: a 142-byte file
// claiming 16384 x 16384 points took 512 MB before its first row failed.
TEST(TlPryx_SurfaceTiff, RefusesSizesItsBytesCannotHold) {
  TempDir dir;
  // Built the same way, an honest file reads back.
  const std::string points("\x01\x00\x02\x00\x03\x00\xff\x7f", 8);
  // One uncompressed strip of 8 bytes for 2 x 2 points of 2 bytes each: 134 + 8 = 142 bytes in
  // all.
  WriteText(dir / "honest.tif", HandMadeTiff(2, 2, 1, 2, {{0, 8}}, points));
  EXPECT_THAT(ReadSurfaceTiff(dir / "honest.tif").heights, ElementsAre(1, 2, 3, 32767));

  struct Case {
    const char* name;
    std::string file;
    const char* message;
  };
  std::vector<std::pair<uint32_t, uint32_t>> fewStrips = {{0, 128}, {128, 128}};
  // 16384 x 16384 points of 2 bytes need 536870912 bytes. 64 x 64 need 8192 bytes, while two
  // 128-byte strips give 256. A 2000000-byte strip in a file with only 8 data bytes runs past its
  // end.
  const Case cases[] = {
      {"16384 x 16384 deflated into 10 bytes", HandMadeTiff(16384, 16384, 8, 16384, {{0, 10}}, std::string(10, 'x')),
       "holds 10 bytes of data, which cannot expand"},
      {"1000 x 1000 stored in 8 bytes", HandMadeTiff(1000, 1000, 1, 1000, {{0, 2000000}}, points),
       "past the end of the file"},
      {"64 rows in strips of one row, two of them given", HandMadeTiff(64, 64, 1, 1, fewStrips, std::string(256, 'x')),
       "needs 8192 bytes of samples but it holds 256 bytes of data"},
      // Codecs without a bound on their expansion: the start of the image must decode first.
      {"16384 x 16384 zstd in 10 bytes", HandMadeTiff(16384, 16384, COMPRESSION_ZSTD, 16384, {{0, 10}}, std::string(10, 'x')),
       "it does not decode its strip 0 to the 536870912 bytes of samples its size needs"},
      {"16384 x 16384 LZMA in 10 bytes", HandMadeTiff(16384, 16384, COMPRESSION_LZMA, 16384, {{0, 10}}, std::string(10, 'x')),
       "it does not decode its strip 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteText(dir / "claims.tif", c.file);
    EXPECT_THAT(HostErrorText([&] { ReadSurfaceTiff(dir / "claims.tif"); }), HasSubstr(c.message));
  }
}

TEST(TlPryx_SurfaceTiff, RefusesSurfacesWhoseDataDoesNotMatchTheirSize) {
  SurfaceImage empty;
  // An empty surface is refused in the same way as one with too few heights.
  EXPECT_THROW(EncodeSurfaceTiff(empty), HostError);
  SurfaceImage wrong = SampleSurface(3, 3, false);
  // One height short of 3 x 3 points.
  wrong.heights.pop_back();
  EXPECT_THROW(EncodeSurfaceTiff(wrong), HostError);
  EXPECT_THROW(EncodePreviewPng(wrong), HostError);
  SurfaceImage noIntensity = SampleSurface(3, 3, false);
  // Without intensities there is nothing to put in the intensity TIFF.
  EXPECT_THROW(EncodeIntensityTiff(noIntensity), HostError);
}

// A sink that fails while libpng writes: its own error is thrown, and none is left being handled after
// it (libpng's jump out of the write callback once skipped the end of the handler).
TEST(TlPryx_PreviewPng, ASinkFailureIsThrownAndLeavesNoExceptionBeingHandled) {
  struct FailingSink final : ByteSink {
    // Throws on the first write, from inside libpng's write callback.
    void WriteAt(uint64_t, std::span<const uint8_t>) override { throw HostError("the disk is full"); }
    uint64_t Size() const override { return 0; }
  };
  const SurfaceImage surface = SampleSurface(40, 30, false);
  FailingSink sink;
  EXPECT_EQ(HostErrorText([&] { WritePreviewPng(surface.View(), sink); }), "the disk is full");
  // After the error is caught and turned into text, no exception may remain current on this
  // thread.
  EXPECT_FALSE(std::current_exception());
}

TEST(TlPryx_PreviewPng, ScalesHeightsToGreyAndShowsNullsBlack) {
  TempDir dir;
  SurfaceImage surface;
  surface.width = 4;
  surface.length = 1;
  surface.heights = {100, kNullHeight, 300, 200};
  WriteFileAtomic(dir / "p.png", EncodePreviewPng(surface));
  const PngPixels pixels = DecodePng(dir / "p.png");
  EXPECT_EQ(pixels.width, 4u);
  EXPECT_EQ(pixels.height, 1u);
  // Heights 100 to 300 spread over 0 to 255: 300 gives 255, and 200 gives 127.5, rounded up to
  // 128. The null height is black wherever it stands.
  EXPECT_THAT(pixels.grey, ElementsAre(0, 0, 255, 128));

  surface.heights = {-5, -5, kNullHeight, -5}; // flat: no range to spread
  EXPECT_THAT(PreviewGrey(surface), ElementsAre(128, 128, 0, 128));
  surface.heights.assign(4, kNullHeight);
  // With no height but the null one, every point is black.
  EXPECT_THAT(PreviewGrey(surface), ElementsAre(0, 0, 0, 0));
  surface.heights = {32767, kNullHeight, -32767, 0}; // the whole range, beside the null height
  // 0 lies at 32767/65534 of the range, which is 127.5, rounded up to 128.
  EXPECT_THAT(PreviewGrey(surface), ElementsAre(255, 0, 0, 128));

  // More points than levels (each level is worked out once): 0..510 spread to 0..255, halves rounded up.
  surface.width = 512;
  surface.heights.resize(512);
  for (int h = 0; h <= 510; ++h) surface.heights[static_cast<size_t>(h)] = static_cast<int16_t>(h);
  surface.heights[511] = kNullHeight;
  const std::vector<uint8_t> grey = PreviewGrey(surface);
  // Grey is h * 255 / 510 = h / 2 with halves rounded up: h = 1 gives 1, and h = 510 gives 255.
  for (int h = 0; h <= 510; ++h) ASSERT_EQ(grey[static_cast<size_t>(h)], (h + 1) / 2) << h;
  EXPECT_EQ(grey[511], 0);
}

TEST(TlPryx_AtomicFile, ReplacesWholeAndLeavesNothingOnFailure) {
  TempDir dir;
  WriteFileAtomic(dir / "f.txt", std::string_view("first version, longer"));
  // A shorter second write leaves no tail of the first, because the file is replaced whole.
  WriteFileAtomic(dir / "f.txt", std::string_view("second"));
  EXPECT_EQ(ReadText(dir / "f.txt"), "second");
  // No temporary file stays beside the target.
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("f.txt"));

  try {
    WriteFileAtomic(dir / "no-such-folder" / "f.txt", std::string_view("x"));
    ADD_FAILURE() << "no error";
  } catch (const HostError& e) {
    EXPECT_THAT(e.what(), testing::HasSubstr("No such file or directory")); // the system's reason
  }
  fs::create_directory(dir / "taken");
  WriteText(dir / "taken" / "inside", "keep");
  // The target is a folder holding a file; the write fails without touching either.
  EXPECT_THROW(WriteFileAtomic(dir / "taken", std::string_view("x")), HostError); // a folder is in the way
  // The failed write left no temporary file in dir.
  EXPECT_THAT(ListNames(dir.Path()), ElementsAre("f.txt", "taken"));
  EXPECT_EQ(ReadText(dir / "taken" / "inside"), "keep");
}

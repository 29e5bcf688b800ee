// The TIFF metadata reader over one table of tag sets, descriptions and pixel layouts.
#include <cfloat>
#include <gtest/gtest.h>
#include <tiffio.h>

#include <host/HostTestSupport.h>
#include "TiffMetadata.h"
#include "surfacefiles/SurfaceFiles.h"

namespace {

using Nd::Tools::ReadTiffMetadata;
using Nd::Tools::TiffPixelType;
using SurfaceFiles::TiffTag;

// One row of the table: the tags and ImageDescription text written into the file, the
// BitsPerSample, SampleFormat and SamplesPerPixel layout, and what the reader must return for
// those inputs.
struct Case {
  const char* name;
  std::vector<TiffTag> tags;
  std::optional<std::string> description;
  uint16_t bits, format, samples;
  bool hasScale, hasOffset;
  zPoint3d64f scale, offset;
  double nullValue;
  TiffPixelType type;
};

// Expected values for rows where no scale or offset is taken: a scale of 1 and an offset of 0 on
// each axis.
const zPoint3d64f kOne{1, 1, 1}, kZero{0, 0, 0};
// The rows expect the scale to be the three doubles of tag 33550, and the offset to be the last
// three of the six doubles of tag 33922; for example, a tie of {0, 0, 0, 5, 7, 3} gives the offset
// {5, 7, 3}.
const TiffTag kScale{33550, TIFF_DOUBLE, {0.1, 0.2, 2}};
const TiffTag kTie{33922, TIFF_DOUBLE, {0, 0, 0, 5, 7, 3}};
// The rows expect private tag 65000 to give the offset and 65001 to give the scale; they are used
// only where the GeoTIFF tag for the same value is absent or too short.
const TiffTag kPrivateOffset{65000, TIFF_DOUBLE, {1, 2, 3}};
const TiffTag kPrivateScale{65001, TIFF_DOUBLE, {4, 5, 6}};

// In these rows, SampleFormat 1, 2 and 3 give unsigned, signed and float types. With format 0, no
// SampleFormat is written: 16 bits then reads as UInt16 but 32 bits as Unsupported. More than one
// sample, or 8 bits, is Unsupported.
const Case kCases[] = {
    {"GeoTIFF pair", {kScale, kTie}, {}, 32, 3, 1, true, true, {0.1, 0.2, 2}, {5, 7, 3}, z64F_NULL, TiffPixelType::Float32},
    {"private pair", {kPrivateOffset, kPrivateScale}, {}, 32, 2, 1, true, true, {4, 5, 6}, {1, 2, 3}, z64F_NULL,
     TiffPixelType::Int32},
    {"both: GeoTIFF wins", {kScale, kTie, kPrivateOffset, kPrivateScale}, {}, 16, 2, 1, true, true, {0.1, 0.2, 2},
     {5, 7, 3}, z64F_NULL, TiffPixelType::Int16},
    {"short tie point, private offset", {kScale, {33922, TIFF_DOUBLE, {0, 0, 0, 5, 7}}, kPrivateOffset}, {}, 16, 1, 1,
     true, true, {0.1, 0.2, 2}, {1, 2, 3}, z64F_NULL, TiffPixelType::UInt16},
    {"short scale", {{33550, TIFF_DOUBLE, {0.1, 0.2}}, kTie}, {}, 32, 1, 1, false, true, kOne, {5, 7, 3}, z64F_NULL,
     TiffPixelType::UInt32},
    {"short private scale", {{65001, TIFF_DOUBLE, {4, 5}}}, {}, 16, 2, 1, false, false, kOne, kZero, z64F_NULL,
     TiffPixelType::Int16},
    {"FLOAT-typed tags are not taken", {{33550, TIFF_FLOAT, {0.5, 0.5, 1}}, {33922, TIFF_FLOAT, {0, 0, 0, 1, 2, 3}}},
     {}, 16, 2, 1, false, false, kOne, kZero, z64F_NULL, TiffPixelType::Int16},
    {"NullValue with a line feed", {}, "NullValue=-9999\nmore", 32, 3, 1, false, false, kOne, kZero, -9999,
     TiffPixelType::Float32},
    {"NullValue inside text", {}, "scan; NullValue=12.5", 16, 2, 1, false, false, kOne, kZero, 12.5,
     TiffPixelType::Int16},
    {"NullValue not a number", {}, "NullValue=none", 16, 2, 1, false, false, kOne, kZero, z64F_NULL,
     TiffPixelType::Int16},
    {"NullValue out of range", {}, "NullValue=1e999", 16, 2, 1, false, false, kOne, kZero, z64F_NULL,
     TiffPixelType::Int16},
    {"16-bit without SampleFormat", {}, {}, 16, 0, 1, false, false, kOne, kZero, z64F_NULL, TiffPixelType::UInt16},
    {"32-bit without SampleFormat", {}, {}, 32, 0, 1, false, false, kOne, kZero, z64F_NULL, TiffPixelType::Unsupported},
    {"three samples", {}, {}, 16, 2, 3, false, false, kOne, kZero, z64F_NULL, TiffPixelType::Unsupported},
    {"8-bit", {}, {}, 8, 1, 1, false, false, kOne, kZero, z64F_NULL, TiffPixelType::Unsupported},
};

// Every case writes the same path, and each write replaces the previous file, so each read sees
// only its own case's tags and layout.
TEST(SurfaceDataLoad_TiffMetadata, TagsDescriptionsAndLayouts) {
  TlPryxTest::TempDir dir;
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    SurfaceFiles::TiffSpec spec;
    spec.width = 2;
    spec.length = 2;
    spec.bits = c.bits;
    spec.sampleFormat = c.format;
    spec.samplesPerPixel = c.samples;
    // The image is 2 x 2 pixels, so it holds 4 pixels times the samples per pixel, all set to 1.0.
    // Three samples give 12 values.
    spec.samples.assign(4u * c.samples, 1.0);
    spec.tags = c.tags;
    spec.description = c.description;
    SurfaceFiles::WriteTiff(dir / "m.tif", spec);
    const auto meta = ReadTiffMetadata((dir / "m.tif").string());
    EXPECT_EQ(meta.hasScale, c.hasScale);
    EXPECT_EQ(meta.hasOffset, c.hasOffset);
    // Only some components are compared: x and z of the scale, and y and z of the offset.
    EXPECT_EQ(meta.scale.x, c.scale.x);
    EXPECT_EQ(meta.scale.z, c.scale.z);
    EXPECT_EQ(meta.offset.y, c.offset.y);
    EXPECT_EQ(meta.offset.z, c.offset.z);
    // The comparison is exact. z64F_NULL is expected when the description has no NullValue, or
    // when its value is not a number or overflows a double, such as 1e999.
    EXPECT_EQ(meta.nullValue, c.nullValue);
    EXPECT_EQ(meta.pixelType, c.type);
  }
  // A file that was never written returns a result with an Unsupported pixel type; the read does
  // not fail.
  EXPECT_EQ(ReadTiffMetadata((dir / "none.tif").string()).pixelType, TiffPixelType::Unsupported);
}

} // namespace

// GeoTIFFs written by another program (GDAL's gdal_translate, a test-only tool): every layout loads
// with the heights and the placement its tags give.
#include <gmock/gmock.h>

#include "LoadFixtures.h"
#include "surfacefiles/SurfaceFiles.h"

namespace {

using namespace LoadTesting;

struct GdalCase {
  const char* name;
  const char* type;
  std::vector<std::string> options;
  bool isFloat;
};

TEST(SurfaceDataLoad_Gdal, GeoTiffsLoadWithTheirPlacement) {
  if (!SurfaceFiles::HaveGdal()) GTEST_SKIP() << "gdal_translate is not installed (scripts/setup installs gdal-bin)";
  const uint32_t width = 37, height = 29;
  std::vector<double> values(width * height);
  for (uint32_t r = 0; r < height; ++r)
    for (uint32_t c = 0; c < width; ++c) values[r * width + c] = static_cast<double>(r) * 100.0 - static_cast<double>(c) * 7.0 + 3.0;
  const GdalCase cases[] = {
      {"Float32 plain", "Float32", {}, true},
      {"Float32 deflated tiles", "Float32", {"COMPRESS=DEFLATE", "TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"}, true},
      {"Float32 LZW with predictor", "Float32", {"COMPRESS=LZW", "PREDICTOR=3"}, true},
      {"Int32 deflated strips", "Int32", {"COMPRESS=DEFLATE", "BLOCKYSIZE=4"}, false},
      {"Int16 LZW tiles", "Int16", {"COMPRESS=LZW", "TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"}, false},
  };
  for (const GdalCase& c : cases) {
    SCOPED_TRACE(c.name);
    LoadHarness h;
    SurfaceFiles::GdalGeoTiff(h.dir / "g.tif", width, height, values, 0.25, 100.0, 200.0, c.type, c.options);
    h.Tool().LoadSurfaceFile((h.dir / "g.tif").string());
    ASSERT_EQ(h.Tool().LoadStatus(), 1) << h.lastError;
    const auto& s = h.Tool().LoadedSurface();
    ASSERT_EQ(s.width, width);
    ASSERT_EQ(s.length, height);
    // The tie point is the top-left corner: x 100, y 200 + 29 * 0.25.
    EXPECT_EQ(s.offset.x, 100.0);
    EXPECT_EQ(s.offset.y, 200.0 + height * 0.25);
    EXPECT_EQ(s.scale.x, 0.25);
    const auto* h16 = static_cast<const int16_t*>(zArray2_Data(s.heights));
    for (size_t i = 0; i < values.size(); i += 13)
      EXPECT_NEAR(s.offset.z + h16[i] * s.scale.z, values[i], c.isFloat ? 0.05 : 1e-9) << i;
  }
}

} // namespace

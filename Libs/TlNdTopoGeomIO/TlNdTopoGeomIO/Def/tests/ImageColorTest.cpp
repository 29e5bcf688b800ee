// The camera colour coding reaches the engine in single precision.
#include <gtest/gtest.h>
#include <TlNdTopoGeomIO/Def/ImageColor.h>
#include "DefTestSupport.h"

using namespace TgIoTest;

class TgIo_ImageColor : public EngineTest {};

TEST_F(TgIo_ImageColor, DefaultsAndSinglePrecision) {
  TgIoImageColor::ColorCoding c;
  EXPECT_EQ(OptionValues(c.mode), (std::vector<int64_t>{0, 1, 2, 3, 4, 5}));
  // Writing the untouched defaults sends camera mode 0 and a red correction factor of 1 into slot
  // 0's sensor extras.
  c.SetParamAttrs(config(), 0);
  ZykTopoTest::SensorExtras x = ZykTopoTest::SensorExtrasOf(element(), 0);
  EXPECT_EQ(x.cameraMode, 0u);
  EXPECT_EQ(x.colorCorrection.R, 1.0f);
  c.mode = 3;
  c.gCorr = 0.1;
  c.SetParamAttrs(config(), 0);
  x = ZykTopoTest::SensorExtrasOf(element(), 0);
  EXPECT_EQ(x.cameraMode, 3u);
  EXPECT_EQ(x.colorCorrection.G, 0.1f);
  // 0.1 has no exact float form, so the stored value widened back to double differs from the
  // double 0.1, which shows it was narrowed.
  EXPECT_NE(static_cast<double>(x.colorCorrection.G), 0.1);
}

// TgIoImageColor::ColorCoding: written into the engine only; the engine's statuses are not tested.
#include "ImageColor.h"
#include "TgIoSupport.h"

namespace TgIoImageColor {

// Each mode's option value is its position in this array, 0 to 5. Reordering the names therefore
// changes the number stored for a mode and handed to the engine.
ColorCoding::ColorCoding() {
  TgIo::Register(*this, mode, "mode", "Color Coding");
  TgIo::Register(*this, rCorr, "rCorr", "R Scaling");
  TgIo::Register(*this, gCorr, "gCorr", "G Scaling");
  TgIo::Register(*this, bCorr, "bCorr", "B Scaling");
  const char* const modes[] = {"Monochrome", "Bayer BGGR", "Bayer GBRG", "Bayer RGGB", "Bayer GRBG", "Color Image"};
  for (unsigned m = 0; m < 6; ++m) mode.AddOption(m, Nd::Tools::NdText(modes[m]));
}

void ColorCoding::SetParamAttrs(ZykSensorConfig* sensorConfig, uint32_t sensorIndex) {
  // The three scalings are narrowed from double to float and packed in the order R, G, B, the
  // order the correction record is built in.
  const ZykColorCorrection correction{static_cast<float>(rCorr.Get()), static_cast<float>(gCorr.Get()),
                                      static_cast<float>(bCorr.Get())};
  const int index = static_cast<int>(sensorIndex);
  // Camera mode and correction go to the same sensor slot, the unsigned index converted to int.
  ZykSensorConfig_SetCameraMode(sensorConfig, index, mode);
  ZykSensorConfig_SetCameraColorCorrection(sensorConfig, index, correction);
}

} // namespace TgIoImageColor

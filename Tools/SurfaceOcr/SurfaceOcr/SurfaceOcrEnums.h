// The enumerations of the OCR parameters, with their options in display order.
#pragma once
#include <cstdint>

namespace Nd::Tools {

// Heightmap turns heights into grey levels; Intensity copies the surface's intensities and needs a
// surface that has them.
enum class OcrDataType : int32_t { Heightmap = 0, Intensity = 1 };
// Local uses the half window size and multiplier, Fixed uses the threshold, and Otsu uses neither.
enum class ThresholdMode : int32_t { Otsu = 0, Local = 1, Fixed = 2 };
// The three range types use their min and max pair; the other four use the kernel sizes.
// UpdateConfig rejects any value above AreaRange (6).
enum class FilterType : int32_t {
  Closing = 0,
  Opening = 1,
  Erosion = 2,
  Dilation = 3,
  WidthRange = 4,
  HeightRange = 5,
  AreaRange = 6
};
// Whitelist and Blacklist each turn on their own list, and Numeric turns off the pattern.
enum class LanguageMode : int32_t { Alphanumeric = 0, Numeric = 1, Whitelist = 2, Blacklist = 3 };
// The engine's page segmentation modes the tool uses.
enum class PSM : int32_t { SingleBlock = 6, SingleLine = 7 };

// Pairs a value with its untranslated label; Declaration::Options translates the label through
// NdText when it adds the option.
template <class E> struct OcrOption {
  E value;
  const char* label;
};

inline constexpr OcrOption<OcrDataType> kDataTypeOptions[] = {
    {OcrDataType::Heightmap, "Heightmap"},
    {OcrDataType::Intensity, "Intensity"},
};
inline constexpr OcrOption<ThresholdMode> kThresholdModeOptions[] = {
    {ThresholdMode::Otsu, "Otsu"},
    {ThresholdMode::Local, "Local"},
    {ThresholdMode::Fixed, "Fixed"},
};
inline constexpr OcrOption<FilterType> kFilterTypeOptions[] = {
    {FilterType::Closing, "Closing"},         {FilterType::Opening, "Opening"},
    {FilterType::Erosion, "Erosion"},         {FilterType::Dilation, "Dilation"},
    {FilterType::WidthRange, "Width Range"},  {FilterType::HeightRange, "Height Range"},
    {FilterType::AreaRange, "Area Range"},
};
// Only 6 and 7 are listed, so any other value given for the mode fails the option check.
inline constexpr OcrOption<PSM> kPsmOptions[] = {
    {PSM::SingleBlock, "Single Block"},
    {PSM::SingleLine, "Single Line"},
};
inline constexpr OcrOption<LanguageMode> kLanguageModeOptions[] = {
    {LanguageMode::Alphanumeric, "Alphanumeric"},
    {LanguageMode::Numeric, "Numeric"},
    {LanguageMode::Whitelist, "Whitelist"},
    {LanguageMode::Blacklist, "Blacklist"},
};

} // namespace Nd::Tools

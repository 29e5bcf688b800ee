/*
 * Declares the OCR parameter tree and refreshes a filter group's used flags. Declare adds a member
 * to a group under its key and translated label, then returns a Declaration that chains its range,
 * units, used flag, help and options. The constructors run these chains once per member and mark
 * some members unused. FilterParams::UpdateConfig later turns the used flags back on for whichever
 * members the chosen filter type needs.
 */
#include "SurfaceOcrParams.h"

#include <cstddef>
#include <Tl/Exception.h>
#include <zApi/zString.h>

#include <NdZykHelper/NdText.h>

namespace Nd::Tools {

namespace {

constexpr const char* kParamsOrigin = "Nd::Tools::SurfaceOcr::SurfaceOcrParams::SurfaceOcrParams";

// Holds a reference to the member and lives only for one declaration statement. Each setter
// enables an attribute before setting it and returns itself so calls can chain.
template <class M> class Declaration {
public:
  explicit Declaration(M& member) : member_(member) {}
  template <class V> Declaration& Min(const V& value) {
    member_.EnableMinimum();
    member_.SetMinimum(value);
    return *this;
  }
  template <class V> Declaration& Max(const V& value) {
    member_.EnableMaximum();
    member_.SetMaximum(value);
    return *this;
  }
  Declaration& Units(const char* units) {
    member_.EnableUnits();
    member_.SetUnits(NdText(units));
    return *this;
  }
  // Turns the flag on without setting its value, unlike Unused below.
  Declaration& Used() {
    member_.EnableUsed();
    return *this;
  }
  // In use only once the refresh finds a setting that needs it (the defaults do not).
  Declaration& Unused() {
    member_.EnableUsed();
    member_.SetUsed(false);
    return *this;
  }
  // The help a host shows beside the parameter.
  Declaration& Help(const char* text) {
    member_.EnableDescription();
    member_.SetDescription(NdText(text));
    return *this;
  }
  // Clears the existing options first, so declaring them twice does not produce duplicates.
  template <class E, std::size_t N> Declaration& Options(const OcrOption<E> (&options)[N]) {
    member_.ClearOptions();
    for (const auto& option : options) member_.AddOption(option.value, NdText(option.label));
    return *this;
  }

private:
  M& member_;
};

// A translated label; the key when the translation is empty.
template <class M> Declaration<M> Declare(Tl::Params::Group& group, M& member, const char* key, const char* label) {
  group.AddMember(member, key, NdText(label));
  return Declaration<M>(member);
}

// Formats one integer into a 128-byte buffer and throws through TL_CHECK if zStrPrintf fails; for
// example, Printed("Filter%d", 0) gives "Filter0".
std::string Printed(const char* format, int value) {
  char text[128];
  TL_CHECK(zStrPrintf(text, sizeof text, format, value), kParamsOrigin);
  return text;
}

} // namespace

FilterParams::FilterParams() {
  Declare(*this, filterType, "FilterType", "Type").Options(kFilterTypeOptions);
  // The kernel sizes start in use and limited to 1..8 because the default type, Closing, needs
  // them; the range members start unused.
  Declare(*this, kernelSizeX, "KernelSizeX", "Kernel Size X").Min(1).Max(8).Units("pts").Used();
  Declare(*this, kernelSizeY, "KernelSizeY", "Kernel Size Y").Min(1).Max(8).Units("pts").Used();
  Declare(*this, minWidth, "MinWidth", "Min Width").Min(1).Units("pts").Unused();
  Declare(*this, maxWidth, "MaxWidth", "Max Width").Min(1).Units("pts").Unused();
  Declare(*this, minHeight, "MinHeight", "Min Height").Min(1).Units("pts").Unused();
  Declare(*this, maxHeight, "MaxHeight", "Max Height").Min(1).Units("pts").Unused();
  Declare(*this, minArea, "MinArea", "Min Area").Min(1).Units("pts").Unused();
  Declare(*this, maxArea, "MaxArea", "Max Area").Min(1).Units("pts").Unused();
}

FilterParams::~FilterParams() = default;

void FilterParams::UpdateConfig() {
  Tl::Params::ParamsBase* numeric[] = {&minWidth, &maxWidth, &minHeight, &maxHeight,
                                       &minArea,  &maxArea,  &kernelSizeX, &kernelSizeY};
  // All eight are turned off first, so switching types never leaves the previous type's members
  // showing.
  for (auto* member : numeric) member->SetUsed(false);
  const auto type = static_cast<uint32_t>(filterType.Get());
  // The cast to unsigned also catches negative values: -1 becomes 4294967295, which is above 6.
  if (type > static_cast<uint32_t>(FilterType::AreaRange))
    TL_THROW(zERROR_UNSUPPORTED, "Nd::Tools::FilterParams::UpdateConfig");
  switch (filterType.Get()) {
  case FilterType::WidthRange:
    minWidth.SetUsed(true);
    maxWidth.SetUsed(true);
    break;
  case FilterType::HeightRange:
    minHeight.SetUsed(true);
    maxHeight.SetUsed(true);
    break;
  case FilterType::AreaRange:
    minArea.SetUsed(true);
    maxArea.SetUsed(true);
    break;
  // Closing, Opening, Erosion and Dilation all take the kernel sizes.
  default:
    kernelSizeX.SetUsed(true);
    kernelSizeY.SetUsed(true);
    break;
  }
}

SurfaceOcrParams::SurfaceOcrParams() {
  Declare(*this, regions, "Regions", "Regions");
  // The boxes, not the whole surface: the tool reads the first box.
  regions.fullSurface = false;
  // Runs after fullSurface changes so the region's used flags match the box mode.
  regions.RefreshUsedFlags();
  Declare(*this, dataType, "DataType", "Data Type")
      .Options(kDataTypeOptions);
  Declare(*this, lightOnDark, "LightOnDark", "Light on dark / Raised");
  Declare(*this, scaleFactor, "ScaleFactor", "Scale Factor").Min(0.01).Max(100.0);
  Declare(*this, thresholdMode, "ThresholdMode", "Threshold Mode").Options(kThresholdModeOptions);
  Declare(*this, halfWindowSize, "HalfWindowSize", "Half Window Size").Min(2).Units("pts").Unused();
  Declare(*this, thresholdMultiplier, "ThresholdMultiplier", "Threshold Multiplier").Min(0.0).Max(10.0).Unused();
  // Covers the full 8-bit grey range, 0 to 255.
  Declare(*this, threshold, "Threshold", "Threshold").Min(0).Max(255).Unused();
  Declare(*this, refineBinary, "RefineBinary", "Refine Binary");
  Declare(*this, filterCount, "FilterCount", "Filter Count").Unused();
  // The options become 1 to 5, one for each filter group, replacing any options present before.
  filterCount.ClearOptions();
  for (int i = 1; i <= kFilterGroups; ++i) filterCount.AddOption(i, Printed("%d", i));
  for (int i = 0; i < kFilterGroups; ++i) {
    auto& group = filters[static_cast<std::size_t>(i)];
    // Generated labels are not translated.
    AddMember(group, Printed("Filter%d", i), Printed("Filter %d", i + 1));
    group.EnableUsed();
    // Every group starts unused; UpdateParams turns on the first filter-count groups when
    // refinement is on.
    group.SetUsed(false);
  }
  Declare(*this, languageMode, "LanguageMode", "Language Mode").Options(kLanguageModeOptions);
  Declare(*this, whitelist, "Whitelist", "Whitelist").Unused();
  Declare(*this, blacklist, "Blacklist", "Blacklist").Unused();
  Declare(*this, pattern, "Pattern", "Pattern").Used();
  Declare(*this, multiLines, "MultiLines", "Multiple Lines");
  // The engine's mode follows MultiLines (the refresh sets it); its two values are listed, so that a
  // value given for it is checked against them.
  Declare(*this, pageSegmentationMode, "PageSegmentationMode", "Page Segmentation Mode")
      .Options(kPsmOptions)
      .Unused()
      .Help("Set from Multiple Lines: 6 (Single Block) with it, 7 (Single Line) without.");
  Declare(*this, validation, "Validation", "Validation")
      .Help("The expected text: Found is 1 only when the text read equals it (blanks aside), else 0, so "
            "always 0 while it is empty.");
  // Limited to 1..600000 ms; ReadText clamps the value to the same range again before using it.
  Declare(*this, engineTimeout, "EngineTimeout", "Engine Timeout").Min(1).Max(kMaxEngineTimeoutMs).Units("ms");
}

SurfaceOcrParams::~SurfaceOcrParams() = default;

} // namespace Nd::Tools

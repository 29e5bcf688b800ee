// The OCR parameter tree: the region, the image preparation, five filter groups and the engine
// settings. Members are named after their keys; the tool reads them directly.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <NdZykHelper/SurfaceRegion.h>
#include <Tl/Params.h>

#include "SurfaceOcrEnums.h"

namespace Nd::Tools {

// One step of the binary refinement.
class FilterParams : public Tl::Params::Group {
public:
  template <class T> using Value = Tl::Params::Value<T>;

  FilterParams();
  ~FilterParams() override;

  // Marks the numeric members the chosen type uses; -996 for a type outside the list.
  void UpdateConfig();

  Tl::Params::Enum<FilterType> filterType{FilterType::Closing};
  Value<int32_t> minWidth{30};
  Value<int32_t> maxWidth{60};
  Value<int32_t> minHeight{30};
  Value<int32_t> maxHeight{60};
  Value<int32_t> minArea{100};
  Value<int32_t> maxArea{1000};
  Value<int32_t> kernelSizeX{3};
  Value<int32_t> kernelSizeY{3};
};

class SurfaceOcrParams : public Tl::Params::Group {
public:
  template <class T> using Value = Tl::Params::Value<T>;
  template <class E> using Enum = Tl::Params::Enum<E>;
  static constexpr int kFilterGroups = 5;
  static constexpr int32_t kDefaultEngineTimeoutMs = 5000;
  static constexpr int32_t kMaxEngineTimeoutMs = 600000;

  SurfaceOcrParams();
  ~SurfaceOcrParams() override;

  Nd::ZykHelper::FlexibleSurfaceRegion regions{0, 16};
  Enum<OcrDataType> dataType{OcrDataType::Heightmap};
  Value<bool> lightOnDark{true};
  Value<double> scaleFactor{1.0};
  Enum<ThresholdMode> thresholdMode{ThresholdMode::Otsu};
  Value<int32_t> halfWindowSize{15};
  Value<double> thresholdMultiplier{1.0};
  Value<int32_t> threshold{128};
  Value<bool> refineBinary{false};
  Enum<int32_t> filterCount{1};
  std::array<FilterParams, kFilterGroups> filters;
  Enum<LanguageMode> languageMode{LanguageMode::Alphanumeric};
  Value<std::string> whitelist;
  Value<std::string> blacklist;
  Value<std::string> pattern;
  Value<bool> multiLines{false};
  Enum<PSM> pageSegmentationMode{PSM::SingleLine};
  Value<std::string> validation;
  // How long one reading may take, in milliseconds: the engine stops at this deadline.
  Value<int32_t> engineTimeout{kDefaultEngineTimeoutMs};
};

} // namespace Nd::Tools

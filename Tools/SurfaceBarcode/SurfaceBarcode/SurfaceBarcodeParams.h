// The barcode tool's parameter group.
#pragma once
#include <string>
#include <Tl/Params.h>
#include <NdZykHelper/AnchoredRegion.h>
#include "BarcodeTypes.h"

namespace Nd::Tools {

class SurfaceBarcodeParams : public Tl::Params::Group {
public:
  SurfaceBarcodeParams();
  ~SurfaceBarcodeParams() override;

  // Used properties that follow other members.
  void RefreshUsedFlags();
  Barcode::CodeSettings Settings() const;
  // Learned settings back into the members, in the order code type to multiplier.
  void Write(const Barcode::CodeSettings& settings);

  // The z angle present (not in use): x, y, z, width, length and height are the box.
  struct BarcodeRegion : Nd::ZykHelper::AnchoredSurfaceRegion {
    BarcodeRegion();
  };

  Tl::Params::Value<bool> UseRegion{true};
  BarcodeRegion Regions;
  Tl::Params::Enum<Barcode::DataType> DataType{Barcode::Intensity};
  Tl::Params::Enum<Barcode::OPMode> Mode{Barcode::Normal};
  Tl::Params::Enum<Barcode::CodeType> CodeType{Barcode::Any};
  Tl::Params::Value<bool> Mirrored{false};
  Tl::Params::Value<bool> ReversePolarity{false};
  Tl::Params::Enum<Barcode::ThresholdMode> ThresholdMode{Barcode::None};
  Tl::Params::Value<double> ThresholdMultiplier{1.0};
  Tl::Params::Value<int32_t> Threshold{128};
  Tl::Params::Value<double> Subsampling{1.0};
  Tl::Params::Value<bool> UseValidation{false};
  Tl::Params::Value<std::string> ValidationString{std::string()};
  Tl::Params::Value<int32_t> TimeOut{200};
};

} // namespace Nd::Tools

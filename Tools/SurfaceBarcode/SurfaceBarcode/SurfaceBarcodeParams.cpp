// The barcode tool's parameters: declarations, options, limits and used properties.
#include "SurfaceBarcodeParams.h"

#include <NdZykHelper/NdText.h>

namespace Nd::Tools {

namespace {
// Labels pass through NdText.
std::string Text(const char* label) { return Nd::Tools::NdText(label); }

// Existing options are cleared first, so the member offers exactly the given pairs, in the given
// order, with translated labels.
template <class E> void AddEnumOptions(Tl::Params::Enum<E>& member, std::initializer_list<std::pair<E, const char*>> options) {
  member.ClearOptions();
  for (const auto& [value, label] : options) member.AddOption(value, Text(label));
}
} // namespace

// The z angle gets a used property and is set to not in use, so only the box position and size
// count.
SurfaceBarcodeParams::BarcodeRegion::BarcodeRegion() : AnchoredSurfaceRegion(true) {
  zAngle.EnableUsed();
  zAngle.SetUsed(false);
}

SurfaceBarcodeParams::SurfaceBarcodeParams() {
  using namespace Barcode;
  // Members are registered in this order.
  AddMember(UseRegion, "UseRegion", Text("Use Region"));
  AddMember(Regions, "Regions", Text("Regions"));
  AddMember(DataType, "DataType", Text("Data Type"));
  AddMember(Mode, "Mode", Text("Mode"));
  Mode.SetOneShot(true); // a learn request: learned in its change, then back to Normal
  AddMember(CodeType, "CodeType", Text("Type"));
  AddMember(Mirrored, "Mirrored", Text("Mirrored"));
  AddMember(ReversePolarity, "ReversePolarity", Text("Light on dark / Raised"));
  AddMember(ThresholdMode, "ThresholdMode", Text("Threshold Mode"));
  AddMember(ThresholdMultiplier, "ThresholdMultiplier", Text("Threshold Multiplier"));
  AddMember(Threshold, "Threshold", Text("Threshold"));
  AddMember(Subsampling, "Subsampling", Text("Subsampling Ratio"));
  AddMember(UseValidation, "UseValidation", Text("Use Validation"));
  AddMember(ValidationString, "ValidationString", Text("Validation"));
  AddMember(TimeOut, "TimeOut", Text("Timeout"));

  // Each enum member gets its option list. CodeType lists Any, all 1-D, each 1-D type, PDF417, and
  // the plain and dot-peened DataMatrix and QR types.
  AddEnumOptions(DataType, {{Heightmap, "Heightmap"}, {Intensity, "Intensity"}});
  AddEnumOptions(Mode, {{Normal, "Normal"},
                 {LearnTypeAndParameters, "Learn type and parameters"},
                 {LearnParametersForType, "Learn parameters for type"}});
  AddEnumOptions(CodeType, {{Any, "Any"},          {Barcode1dAll, "1D Barcode (All)"},
                     {EAN8, "EAN8"},        {EAN13, "EAN13"},
                     {ISBN10, "ISBN10"},    {ISBN13, "ISBN13"},
                     {UPCA, "UPCA"},        {UPCE, "UPCE"},
                     {CODE39, "CODE39"},    {CODE128, "CODE128"},
                     {I2of5, "I 2of5"},     {PDF417, "PDF417"},
                     {Datamatrix, "Datamatrix"}, {DatamatrixDotPeened, "Datamatrix Dot Peened"},
                     {QRCode, "QR Code"},   {QRCodeDotPeened, "QR Code Dot Peened"}});
  AddEnumOptions(ThresholdMode,
          {{None, "None"}, {Fixed, "Fixed"}, {Otsu, "Otsu"}, {Adaptive, "Adaptive"}, {Local, "Local"}});

  // The limits: ThresholdMultiplier from -100 to 100, Threshold from 0 to 255 (one 8-bit grey
  // value), and Subsampling from 0.1 to 255.
  ThresholdMultiplier.EnableMinimum();
  ThresholdMultiplier.SetMinimum(-100.0);
  ThresholdMultiplier.EnableMaximum();
  ThresholdMultiplier.SetMaximum(100.0);
  Threshold.EnableMinimum();
  Threshold.SetMinimum(0);
  Threshold.EnableMaximum();
  Threshold.SetMaximum(255);
  Subsampling.EnableMinimum();
  Subsampling.SetMinimum(0.1);
  Subsampling.EnableMaximum();
  Subsampling.SetMaximum(255.0);

  // Only these six members carry a used property; all the others are always in use.
  Tl::Params::ParamsBase* const withUsed[] = {&Regions, &ThresholdMode, &ThresholdMultiplier,
                                              &Threshold, &Subsampling, &ValidationString};
  for (Tl::Params::ParamsBase* m : withUsed) m->EnableUsed();
  // From the defaults this leaves Regions in use (UseRegion true), and Threshold,
  // ThresholdMultiplier and ValidationString not in use (ThresholdMode None, UseValidation false).
  RefreshUsedFlags();
}

SurfaceBarcodeParams::~SurfaceBarcodeParams() = default;

void SurfaceBarcodeParams::RefreshUsedFlags() {
  // The qualified call sets the used flag of the TransformedBoxRegion base of Regions.
  Regions.Tl::Params::TransformedBoxRegion::SetUsed(UseRegion);
  // Threshold is in use only in Fixed mode and the multiplier only in Local mode. None, Otsu and
  // Adaptive use neither.
  Threshold.SetUsed(ThresholdMode == Barcode::Fixed);
  ThresholdMultiplier.SetUsed(ThresholdMode == Barcode::Local);
  ValidationString.SetUsed(UseValidation);
}

// The booleans become 0 or 1. DataType, Mode, the region, validation and TimeOut are not part of
// the settings.
Barcode::CodeSettings SurfaceBarcodeParams::Settings() const {
  return {CodeType.Get(), Mirrored ? 1 : 0, ReversePolarity ? 1 : 0, Subsampling.Get(),
          ThresholdMode.Get(), Threshold.Get(), ThresholdMultiplier.Get()};
}

// Any nonzero flag becomes true. The used flags are not refreshed here, so the caller calls
// RefreshUsedFlags afterwards, as UpdateParams does.
void SurfaceBarcodeParams::Write(const Barcode::CodeSettings& s) {
  CodeType = static_cast<Barcode::CodeType>(s.codeType);
  Mirrored = s.mirrored != 0;
  ReversePolarity = s.reversePolarity != 0;
  Subsampling = s.subsampling;
  ThresholdMode = static_cast<Barcode::ThresholdMode>(s.thresholdMode);
  Threshold = s.threshold;
  ThresholdMultiplier = s.thresholdMultiplier;
}

} // namespace Nd::Tools

// The barcode benchmarks' generated surfaces: each drawn from its seed alone, so that the benchmarks,
// the written sets (BenchSets.h) and docs/benchmarks.md speak of the same surfaces.
#pragma once
#include <cstdint>
#include <random>
#include <string>

#include <Tl/Object.h>

namespace BarcodeBench {

enum CodeKind { kRateQR, kRateDatamatrix, kRateCode128, kRateEan13 };
enum Variant { kEngraved, kRaised, kTilted };
extern const char* const kCodeKindNames[4];   // "QR", "DataMatrix", "Code128", "EAN13"
extern const char* const kVariantNames[3];    // "engraved", "raised", "tilted"
extern const char* const kToolCodeTypes[4];   // the tool's CodeType choice of each kind

std::string RandomText(std::mt19937& rng, int kind);
uint32_t RateSeed(int kind, int variant, int i);

// Decode rates' surfaces (320 x 320 points): each draws its own turn, module size, blur, perspective,
// uneven depth, noise, spikes and dropouts.
struct RateSample {
  Tl::Object surface;
  Tl::Object flat;    // the same surface without tilt (tilt runs)
  Tl::Object unspiked; // the same surface without spikes, and with two spike points (spike runs)
  Tl::Object spiked;
  std::string text;
};
RateSample MakeRateSample(int kind, int variant, uint32_t seed);

// Label kinds beside the plain ones, with what codes on parts often show: many modules of long data, a
// code printed light on a dark label (the label's dark beyond its quiet zone, ReversePolarity on), and
// one-dimensional codes of fine bars (1.3 to 2 points).
enum LabelStyle { kPlainLabel, kDenseLabel, kLightOnDarkLabel, kFineBarsLabel };
extern const char* const kLabelStyleNames[4];
// A code as parts carry it: a line of text under it, rules above and below, an arrow at its side.
Tl::Object MakeLabelSample(int kind, int variant, uint32_t seed, std::string& text, int style = kPlainLabel);

// The i-th blank or noisy plate without a code (200 to 600 points a side).
Tl::Object MakeBlankPlate(int i);

// Surfaces that are hard to read, or where nothing is there to read:
// - damaged: a scratch across the code, a worn corner or a blot, its modules scraped down to the plate or
//   filled up to the code's level, the damaged share growing with i from 0.5 % to 30 % of the code;
// - low contrast: raised codes standing two to six times the height noise;
// (damaged and low-contrast codes: modules of 3 to 7 points, bars of 2 to 4, the plate a little larger)
// - noise: a plate of noise alone with a machining texture, scratches and a slot, no code (text "");
// - large: plates of 500 to 800 points a side with a code of 8 to 70 % of the side.
enum HardKind { kDamaged, kLowContrast, kNoisePlate, kLargePlate };
extern const char* const kHardNames[4]; // "damaged", "low-contrast", "noise", "large"
// The i-th of `count` surfaces of a hard kind; `seed` decides everything drawn, i only the damage's share.
Tl::Object MakeHardSample(int hard, int kind, int variant, uint32_t seed, int i, int count, std::string& text);

} // namespace BarcodeBench

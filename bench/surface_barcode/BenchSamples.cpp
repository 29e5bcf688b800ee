// The barcode benchmarks' generated surfaces (BenchSamples.h).
#include "BenchSamples.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include <codes/CodeSurfaces.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>

namespace BarcodeBench {

using namespace CodeImages;

// Indexed by CodeKind, so the order must follow the enum: MakeGroup looks up a group's type as
// kCodeKindNames[kind].
const char* const kCodeKindNames[4] = {"QR", "DataMatrix", "Code128", "EAN13"};
const char* const kVariantNames[3] = {"engraved", "raised", "tilted"};
// Also indexed by CodeKind; these are the tool's CodeType values that the sets write into each
// group's params.
const char* const kToolCodeTypes[4] = {"QR Code", "Datamatrix", "CODE128", "EAN13"};

// EAN-13 text is 12 drawn digits plus a check digit with weights 1 and 3 alternating. For example,
// 1 followed by eleven zeros gives sum 1 and check digit (10 - 1) % 10 = 9, so the text is
// "1000000000009".
std::string RandomText(std::mt19937& rng, int kind) {
  static const char kChars[] = "ABCDEFGHJKLMNPQRSTUVWXYZ0123456789-";
  std::string t;
  if (kind == kRateEan13) {
    int sum = 0;
    // No leading 0: zbar reports such a code as the UPC-A it also is, without that digit.
    for (int i = 0; i < 12; ++i) {
      const int d = static_cast<int>(i == 0 ? 1 + rng() % 9 : rng() % 10);
      t += static_cast<char>('0' + d);
      sum += d * (i % 2 ? 3 : 1);
    }
    // The outer % 10 turns a sum that is already a multiple of 10 into check digit 0 rather than
    // 10.
    return t + static_cast<char>('0' + (10 - sum % 10) % 10);
  }
  // Code128 text is 6 to 10 characters long; QR and DataMatrix text is 8 to 27.
  const int length = kind == kRateCode128 ? 6 + static_cast<int>(rng() % 5) : 8 + static_cast<int>(rng() % 20);
  // sizeof kChars - 1 leaves out the terminating null, so 35 characters can be drawn.
  for (int i = 0; i < length; ++i) t += kChars[rng() % (sizeof kChars - 1)];
  return t;
}


// One degraded surface of `kind`; `seed` decides everything drawn.
RateSample MakeRateSample(int kind, int variant, uint32_t seed) {
  // Every value comes from this one generator in a fixed order, so adding, removing or moving any
  // u(rng) or rng() call changes every surface drawn after it for the same seed.
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  RateSample s;
  s.text = RandomText(rng, kind);
  constexpr int kSide = 320;
  // The plate is 320 * 0.05 = 16 units a side.
  constexpr double kPitch = 0.05, kExtent = kSide * kPitch;
  CodeLayout l;
  // The centre falls between 45 % and 55 % of the extent, that is 7.2 to 8.8.
  l.centreX = kExtent * (0.45 + 0.1 * u(rng));
  l.centreY = kExtent * (0.45 + 0.1 * u(rng));
  l.perspective = (u(rng) - 0.5) * 0.04;
  switch (kind) {
  case kRateQR:
    l.grid = EncodeQR(s.text);
    // The module is chosen so the symbol spans 40 % to 65 % of the plate. For example, a 25-column
    // grid at the low end gets 16 * 0.4 / 25 = 0.256.
    l.module = kExtent * (0.4 + 0.25 * u(rng)) / l.grid.cols;
    l.angleDeg = 360 * u(rng);
    break;
  case kRateDatamatrix:
    l.grid = EncodeDataMatrix(s.text);
    l.module = kExtent * (0.35 + 0.25 * u(rng)) / l.grid.cols;
    l.angleDeg = 360 * u(rng);
    break;
  default:
    l.grid = EncodeLinear(kind == kRateCode128 ? LinearCode::Code128 : LinearCode::Ean13, s.text);
    l.module = kExtent * (0.7 + 0.15 * u(rng)) / l.grid.cols;
    l.barHeight = kExtent * (0.2 + 0.2 * u(rng));
    // Linear codes are turned within ±25°, and about a quarter of them are turned by a further
    // 90°.
    l.angleDeg = (u(rng) - 0.5) * 50 + (u(rng) < 0.25 ? 90 : 0);
    break;
  }
  SurfaceSpec spec;
  spec.cols = spec.rows = kSide;
  spec.scale = {kPitch, kPitch, 0.0005};
  // Both kEngraved and kTilted give engraved codes; only kRaised gives a raised one.
  spec.engraved = variant != kRaised;
  spec.depth = 0.04 + 0.1 * u(rng);
  spec.noise = spec.depth * (0.02 + 0.1 * u(rng));
  spec.blur = 0.3 + 0.9 * u(rng);
  spec.unevenDepth = 0.5 * u(rng);
  // Half the surfaces get no spikes; the rest get 1 to 3.
  spec.spikes = u(rng) < 0.5 ? 0 : 1 + static_cast<int>(rng() % 3);
  spec.dropouts = variant == kTilted ? 0.02 : 0.01 * u(rng);
  spec.seed = seed;
  // The flat copy is made from the spec before tiltX and tiltY are set, so it differs from the
  // tilted surface only by a 0.5° slope in the drawn direction.
  if (variant == kTilted) {
    const double turn = 2 * 3.141592653589793 * u(rng), slope = std::tan(0.5 * 3.141592653589793 / 180);
    SurfaceSpec flat = spec;
    s.flat = MakeCodeSurface(l, flat);
    spec.tiltX = slope * std::cos(turn);
    spec.tiltY = slope * std::sin(turn);
  }
  s.surface = MakeCodeSurface(l, spec);
  // Both surfaces are built from the same spike-free spec and seed; only the two points written
  // below then set spiked apart from unspiked.
  SurfaceSpec clean = spec;
  clean.spikes = 0;
  s.unspiked = MakeCodeSurface(l, clean);
  s.spiked = MakeCodeSurface(l, clean);
  // Two spikes at fixed, distinct places on the otherwise same surface.
  zArray2 h = TvSurfaceMsg_PointsArray(s.spiked.Get(), 0);
  *static_cast<z16s*>(zArray2_Item(h, 40, 60)) = 32000;
  *static_cast<z16s*>(zArray2_Item(h, 250, 200)) = -30000;
  return s;
}

// Seeds stay distinct while i stays below 10007. For example, kind 1, variant 2, i 0 gives 1000003
// + 20014 + 1 = 1020018. The set offsets (500, 900 + 100 * style, 2000 + 1000 * hard) keep the
// sets' seeds apart.
uint32_t RateSeed(int kind, int variant, int i) { return static_cast<uint32_t>(1000003 * kind + 10007 * variant + i + 1); }

const char* const kLabelStyleNames[4] = {"plain", "many modules, long data", "light on dark", "fine bars"};

namespace {

// The grid of a code printed light on dark: its modules inverted inside a dark field that reaches
// `margin` modules beyond it.
CodeImages::ModuleGrid LightOnDark(const CodeImages::ModuleGrid& code, int margin) {
  // For example, a 21 x 21 code with margin 3 becomes a 27 x 27 grid: a dark field of 1s with the
  // code's modules inverted at offset 3.
  CodeImages::ModuleGrid g;
  g.rows = code.rows + 2 * margin;
  g.cols = code.cols + 2 * margin;
  g.dark.assign(static_cast<size_t>(g.rows) * g.cols, 1);
  for (int r = 0; r < code.rows; ++r)
    for (int c = 0; c < code.cols; ++c)
      g.dark[static_cast<size_t>(r + margin) * g.cols + c + margin] = code.Dark(r, c) ? 0 : 1;
  return g;
}

} // namespace

Tl::Object MakeLabelSample(int kind, int variant, uint32_t seed, std::string& text, int style) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(0, 1);
  text = RandomText(rng, kind);
  constexpr double kPitch = 0.05;
  CodeLayout l;
  LabelSpec label;
  // The caption is Code128-length text (6 to 10 characters); for linear codes it is replaced by
  // the code's own text.
  label.caption = RandomText(rng, kRateCode128);
  label.captionHeight = 0.8 + 0.8 * u(rng);
  l.perspective = (u(rng) - 0.5) * 0.02;
  switch (kind) {
  case kRateQR:
    text += RandomText(rng, kRateQR);
    if (style == kDenseLabel) // a URL's length: versions 6 to 9
      for (int more = 3 + static_cast<int>(rng() % 3); more > 0; --more) text += RandomText(rng, kRateQR);
    l.grid = EncodeQR(text);
    // kPitch times 3 to 7 gives modules of 3 to 7 points (3 to 5 for dense labels).
    l.module = kPitch * (style == kDenseLabel ? 3 + 2 * u(rng) : 3 + 4 * u(rng));
    l.angleDeg = 360 * u(rng);
    label.gap = 3 + 2 * u(rng);
    break;
  case kRateDatamatrix: {
    text += RandomText(rng, kRateQR);
    if (style == kDenseLabel) { // 100 to 200 characters: symbols of 40 x 40 to 52 x 52 and more
      while (text.size() < 100 + rng() % 100) text += RandomText(rng, kRateQR);
      l.grid = EncodeDataMatrix(text);
      l.module = kPitch * (3 + 2 * u(rng));
      l.angleDeg = 360 * u(rng);
      label.gap = 1.5 + 2.5 * u(rng);
      break;
    }
    // Half of them in the smallest symbol that holds the text, the rest in one of up to 52 x 52.
    const int size = u(rng) < 0.5 ? -2 : 5 + static_cast<int>(rng() % 10);
    try {
      l.grid = EncodeDataMatrix(text, size);
    } catch (const std::exception&) {
      l.grid = EncodeDataMatrix(text);
    }
    l.module = kPitch * (3 + 4 * u(rng));
    l.angleDeg = 360 * u(rng);
    label.gap = 1.5 + 2.5 * u(rng);
    break;
  }
  default:
    l.grid = EncodeLinear(kind == kRateCode128 ? LinearCode::Code128 : LinearCode::Ean13, text);
    // Fine-bar modules span 1.3 to 2 points; the others span 2 to 4.
    l.module = kPitch * (style == kFineBarsLabel ? 1.3 + 0.7 * u(rng) : 2 + 2 * u(rng));
    l.barHeight = l.grid.cols * l.module * (0.2 + 0.15 * u(rng));
    // Turned less than its bars' height allows a straight scan line to cross them all.
    l.angleDeg = (u(rng) - 0.5) * 16 + (u(rng) < 0.25 ? 90 : 0);
    label.caption = text;
    label.gap = 1 + u(rng);
    break;
  }
  label.rule = 0.5 + u(rng);
  label.arrow = u(rng) < 0.5;
  // The rows > 1 test leaves out one-row linear grids, so only 2D codes get the dark field.
  if (style == kLightOnDarkLabel && l.grid.rows > 1) {
    const int margin = 3 + static_cast<int>(rng() % 3);
    l.grid = LightOnDark(l.grid, margin);
    label.gap += 1; // beside the dark field
  }
  // The plate: the code's turned extent with a margin of its own for what stands beside it.
  const double codeW = l.grid.cols * l.module, codeH = l.grid.rows == 1 ? l.barHeight : l.grid.rows * l.module;
  const double a = l.angleDeg * 3.141592653589793 / 180;
  const double reach = std::max(std::fabs(std::cos(a)) * codeW + std::fabs(std::sin(a)) * codeH,
                                std::fabs(std::sin(a)) * codeW + std::fabs(std::cos(a)) * codeH);
  const int side = static_cast<int>(std::ceil(reach * (1.3 + 0.5 * u(rng)) / kPitch));
  l.centreX = side * kPitch * (0.47 + 0.06 * u(rng));
  l.centreY = side * kPitch * (0.47 + 0.06 * u(rng));
  SurfaceSpec spec;
  spec.cols = spec.rows = side;
  spec.scale = {kPitch, kPitch, 0.0005};
  spec.engraved = variant != kRaised;
  spec.depth = variant == kRaised ? 0.15 : 0.10;
  spec.noise = spec.depth * (0.05 + 0.05 * u(rng));
  spec.blur = 0.3 + 0.7 * u(rng);
  spec.dropouts = variant == kTilted ? 0.02 : 0.0;
  spec.seed = seed;
  if (variant == kTilted) {
    const double turn = 2 * 3.141592653589793 * u(rng), slope = std::tan(0.5 * 3.141592653589793 / 180);
    spec.tiltX = slope * std::cos(turn);
    spec.tiltY = slope * std::sin(turn);
    // The base is raised by twice the height the slope spans across the plate. For example, side
    // 300 gives 1 + 2 * 0.00873 * 15 ≈ 1.26.
    spec.baseHeight = 1.0 + 2 * slope * side * kPitch;
  }
  return MakeCodeSurface(Label(l, label), spec);
}

// Plate i is fixed by its index alone: generator seed 777 + i, side 200 to 599 points, surface
// seed i + 1.
Tl::Object MakeBlankPlate(int i) {
  std::mt19937 rng(static_cast<uint32_t>(777 + i));
  std::uniform_real_distribution<double> u(0, 1);
  SurfaceSpec spec;
  spec.cols = spec.rows = 200 + static_cast<int>(rng() % 400);
  spec.scale = {0.05, 0.05, 0.0005};
  spec.noise = 0.001 + 0.05 * u(rng);
  spec.tiltX = (u(rng) - 0.5) * 0.02;
  spec.tiltY = (u(rng) - 0.5) * 0.02;
  spec.spikes = static_cast<int>(rng() % 5);
  spec.dropouts = 0.03 * u(rng);
  spec.seed = static_cast<uint64_t>(i + 1);
  // The empty layout list gives a plate with no code on it.
  return MakeCodeSurface(std::vector<CodeLayout>{}, spec);
}

} // namespace BarcodeBench

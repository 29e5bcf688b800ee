// Hard surfaces for the barcode tool (BenchSamples.h): damaged codes, low-contrast raised codes, plates
// of noise alone and large plates with codes of any size.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

#include <codes/CodeSurfaces.h>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>

#include "BenchSamples.h"

namespace BarcodeBench {

const char* const kHardNames[4] = {"damaged", "low-contrast", "noise", "large"};

namespace {

using namespace CodeImages;
using Uniform = std::uniform_real_distribution<double>;
constexpr double kPitch = 0.05;
constexpr double kPi = std::numbers::pi;

// A code of `kind` whose width is `width` world units (modules at least `minModule`), turned as codes of
// its kind are on parts, at (cx, cy).
CodeLayout PlaceCode(int kind, const std::string& text, double width, double minModule, double cx, double cy,
                     std::mt19937& rng) {
  Uniform u(0, 1);
  CodeLayout l;
  l.centreX = cx;
  l.centreY = cy;
  l.perspective = (u(rng) - 0.5) * 0.02;
  if (kind == kRateQR || kind == kRateDatamatrix) {
    l.grid = kind == kRateQR ? EncodeQR(text) : EncodeDataMatrix(text);
    l.angleDeg = 360 * u(rng);
  } else {
    l.grid = EncodeLinear(kind == kRateCode128 ? LinearCode::Code128 : LinearCode::Ean13, text);
    l.angleDeg = (u(rng) - 0.5) * 16 + (u(rng) < 0.25 ? 90 : 0);
  }
  l.module = std::max(minModule, width / l.grid.cols);
  if (l.grid.rows == 1) l.barHeight = l.grid.cols * l.module * (0.2 + 0.15 * u(rng));
  return l;
}

double CodeHeight(const CodeLayout& l) { return l.grid.rows == 1 ? l.barHeight : l.grid.rows * l.module; }

// The plate of a code: engraved 0.10 mm or raised 0.15 mm, or engraved into a plate tilted by 0.5 degree
// with 2 % nulls.
SurfaceSpec PlateSpec(int variant, int side, uint32_t seed, std::mt19937& rng) {
  Uniform u(0, 1);
  SurfaceSpec spec;
  spec.cols = spec.rows = side;
  spec.scale = {kPitch, kPitch, 0.0005};
  spec.engraved = variant != kRaised;
  spec.depth = variant == kRaised ? 0.15 : 0.10;
  spec.noise = spec.depth * (0.03 + 0.05 * u(rng));
  spec.blur = 0.3 + 0.6 * u(rng);
  spec.dropouts = variant == kTilted ? 0.02 : 0.0;
  spec.seed = seed;
  if (variant == kTilted) {
    const double turn = 2 * kPi * u(rng), slope = std::tan(0.5 * kPi / 180);
    spec.tiltX = slope * std::cos(turn);
    spec.tiltY = slope * std::sin(turn);
    spec.baseHeight = 1.0 + 2 * slope * side * kPitch;
  }
  return spec;
}

// Calls f(row, col, x, y) for every point of the surface.
void EachPoint(const SurfaceSpec& spec, const std::function<void(int, int, double, double)>& f) {
  for (int r = 0; r < spec.rows; ++r)
    for (int c = 0; c < spec.cols; ++c) f(r, c, spec.offset.x + c * spec.scale.x, spec.offset.y + r * spec.scale.y);
}

z16s& HeightAt(const Tl::Object& surface, int r, int c) {
  return *static_cast<z16s*>(zArray2_Item(TvSurfaceMsg_PointsArray(surface.Get(), 0), static_cast<zSize>(r),
                                          static_cast<zSize>(c)));
}

// Damage of a share `share` of the code's area: a scratch across it, a worn corner or a blot, scraped
// down to the plate or filled up to the code's level. The surface is made three times from one spec
// (same noise, nulls and spikes): with the code, without it, and with the code's whole area marked.
Tl::Object Damaged(const CodeLayout& code, const SurfaceSpec& spec, double share, std::mt19937& rng) {
  Uniform u(0, 1);
  const double w = code.grid.cols * code.module, h = CodeHeight(code), area = w * h;
  const int shape = static_cast<int>(rng() % 3);
  const bool filled = u(rng) < 0.5;
  std::function<bool(double, double)> inside; // in the code's frame, from its centre
  if (shape == 0) { // a scratch: a band at any angle through the code's middle half
    const double b = kPi * u(rng), offset = (u(rng) - 0.5) * 0.5 * std::min(w, h), width = share * std::sqrt(area);
    inside = [=](double cu, double cv) { return std::fabs(cu * std::cos(b) + cv * std::sin(b) - offset) < width / 2; };
  } else if (shape == 1) { // a worn corner: a quarter disc of the share's area
    const double radius = std::sqrt(4 * share * area / kPi);
    const double su = rng() % 2 ? w / 2 : -w / 2, sv = rng() % 2 ? h / 2 : -h / 2;
    inside = [=](double cu, double cv) { return std::hypot(cu - su, cv - sv) < radius; };
  } else { // a blot inside the code's middle half
    const double radius = std::sqrt(share * area / kPi), bu = (u(rng) - 0.5) * w / 2, bv = (u(rng) - 0.5) * h / 2;
    inside = [=](double cu, double cv) { return std::hypot(cu - bu, cv - bv) < radius; };
  }
  CodeLayout whole = code; // one dark module the size of the code
  whole.grid = ModuleGrid{1, 1, {1}};
  whole.module = w;
  whole.barHeight = h;
  const Tl::Object surface = MakeCodeSurface(code, spec);
  const Tl::Object other = filled ? MakeCodeSurface(whole, spec) : MakeCodeSurface(std::vector<CodeLayout>{}, spec);
  const double a = code.angleDeg * kPi / 180;
  EachPoint(spec, [&](int r, int c, double x, double y) {
    const double dx = x - code.centreX, dy = y - code.centreY;
    if (inside(std::cos(a) * dx + std::sin(a) * dy, -std::sin(a) * dx + std::cos(a) * dy))
      HeightAt(surface, r, c) = HeightAt(other, r, c);
  });
  return surface;
}

// Adds dz(x, y) (world units) to every point that has a height.
void Carve(const Tl::Object& surface, const SurfaceSpec& spec, const std::function<double(double, double)>& dz) {
  EachPoint(spec, [&](int r, int c, double x, double y) {
    z16s& v = HeightAt(surface, r, c);
    if (v == -32768) return;
    v = static_cast<z16s>(std::clamp(std::lround(v + dz(x, y) / spec.scale.z), -32767L, 32767L));
  });
}

// A plate of noise alone: machining marks (a wave across the plate), a few scratches and a slot.
Tl::Object NoisePlate(uint32_t seed, std::mt19937& rng) {
  Uniform u(0, 1);
  SurfaceSpec spec;
  spec.cols = spec.rows = 300 + static_cast<int>(rng() % 501);
  spec.scale = {kPitch, kPitch, 0.0005};
  spec.noise = 0.002 + 0.028 * u(rng);
  spec.tiltX = (u(rng) - 0.5) * 0.01;
  spec.tiltY = (u(rng) - 0.5) * 0.01;
  spec.spikes = static_cast<int>(rng() % 4);
  spec.dropouts = 0.02 * u(rng);
  spec.seed = seed;
  const double extent = spec.cols * kPitch;
  const double markAngle = kPi * u(rng), markPitch = 0.3 + 1.2 * u(rng), markDepth = 0.005 + 0.025 * u(rng);
  struct Groove {
    double angle, offset, width, depth, from, to; // a band along `angle`, `offset` from the plate's centre
  };
  std::vector<Groove> grooves;
  for (int n = 1 + static_cast<int>(rng() % 4); n > 0; --n)
    grooves.push_back({kPi * u(rng), (u(rng) - 0.5) * extent, 0.05 + 0.15 * u(rng), 0.02 + 0.06 * u(rng), -extent, extent});
  const double slotLength = extent * (0.3 + 0.3 * u(rng)), slotFrom = (u(rng) - 0.5) * (extent - slotLength);
  grooves.push_back({kPi * u(rng), (u(rng) - 0.5) * extent * 0.6, 1 + 2 * u(rng), 0.5, slotFrom, slotFrom + slotLength});
  const Tl::Object surface = MakeCodeSurface(std::vector<CodeLayout>{}, spec);
  Carve(surface, spec, [&](double x, double y) {
    double dz = markDepth * std::sin(2 * kPi * (x * std::cos(markAngle) + y * std::sin(markAngle)) / markPitch);
    const double dx = x - extent / 2, dy = y - extent / 2;
    for (const Groove& g : grooves) {
      const double along = dx * std::cos(g.angle) + dy * std::sin(g.angle);
      const double across = -dx * std::sin(g.angle) + dy * std::cos(g.angle);
      if (std::fabs(across - g.offset) < g.width / 2 && along >= g.from && along <= g.to) dz -= g.depth;
    }
    return dz;
  });
  return surface;
}

} // namespace

Tl::Object MakeHardSample(int hard, int kind, int variant, uint32_t seed, int i, int count, std::string& text) {
  std::mt19937 rng(seed);
  Uniform u(0, 1);
  text.clear();
  if (hard == kNoisePlate) return NoisePlate(seed, rng);
  text = RandomText(rng, kind);
  if (hard == kLargePlate) {
    const int side = 500 + static_cast<int>(rng() % 301);
    const double extent = side * kPitch, width = extent * (0.08 + 0.62 * u(rng));
    CodeLayout code = PlaceCode(kind, text, width, 2 * kPitch, 0, 0, rng);
    // Anywhere its turned extent stays on the plate.
    const double reach = std::hypot(code.grid.cols * code.module, CodeHeight(code)) / 2;
    const double free = std::max(0.0, extent / 2 - reach - kPitch);
    code.centreX = extent / 2 + (2 * u(rng) - 1) * free;
    code.centreY = extent / 2 + (2 * u(rng) - 1) * free;
    return MakeCodeSurface(code, PlateSpec(variant, side, seed, rng));
  }
  // Modules of 3 to 7 points, bars of 2 to 4 (as on the labels), on a plate 1.3 to 1.8 times the
  // code's turned extent.
  const bool linear = kind == kRateCode128 || kind == kRateEan13;
  CodeLayout code = PlaceCode(kind, text, 0, kPitch * (linear ? 2 + 2 * u(rng) : 3 + 4 * u(rng)), 0, 0, rng);
  const double a = code.angleDeg * kPi / 180, w = code.grid.cols * code.module, h = CodeHeight(code);
  const double reach = std::max(std::fabs(std::cos(a)) * w + std::fabs(std::sin(a)) * h,
                                std::fabs(std::sin(a)) * w + std::fabs(std::cos(a)) * h);
  const int side = static_cast<int>(std::ceil(reach * (1.3 + 0.5 * u(rng)) / kPitch));
  code.centreX = code.centreY = side * kPitch * (0.47 + 0.06 * u(rng));
  SurfaceSpec spec = PlateSpec(variant, side, seed, rng);
  if (hard == kLowContrast) { // raised two to six times the noise
    spec.engraved = false;
    spec.noise = 0.004 + 0.006 * u(rng);
    spec.depth = spec.noise * (2 + 4 * u(rng));
    spec.blur = 0.5 + 0.5 * u(rng);
    return MakeCodeSurface(code, spec);
  }
  // Damaged: from 0.5 % of the code's area (mostly readable) to 30 % (unreadable), half of them under 8 %.
  const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
  const double share = 0.005 + 0.295 * t * t;
  return Damaged(code, spec, share, rng);
}

} // namespace BarcodeBench

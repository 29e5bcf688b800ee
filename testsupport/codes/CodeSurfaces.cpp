// Code layouts sampled into grey images and uniform surfaces.
#include "codes/CodeSurfaces.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>
#include <vector>
#include <TlVision/TlVision.h>
#include <zApi/zArray.h>
#include <zApi/zType.h>
#include <ocrtext/TextSurface.h>

namespace CodeImages {

namespace {

// Seeded so that a surface's noise, dropouts and spikes repeat for the same seed. Each Next adds a
// fixed odd step to the state and mixes the result with xor-shifts and multiplies.
struct Rng {
  uint64_t state;
  uint64_t Next() {
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // The top 53 bits scaled by 2^-53 give a double in [0, 1), never 1.
  double Uniform() { return static_cast<double>(Next() >> 11) * (1.0 / 9007199254740992.0); }
  // Box–Muller transform. u is kept above zero so the logarithm stays finite, and the result has
  // mean 0 and standard deviation 1.
  double Gauss() {
    const double u = std::max(Uniform(), 1e-300), v = Uniform();
    return std::sqrt(-2.0 * std::log(u)) * std::cos(2.0 * std::numbers::pi * v);
  }
};

// Separable Gaussian blur with clamped borders.
void Blur(std::vector<double>& v, int cols, int rows, double sigma) {
  // The kernel reaches three standard deviations each side, so sigma 1 gives radius 3 and seven
  // taps. The weights are normalised to sum 1 so that a uniform area keeps its value.
  const int radius = static_cast<int>(std::ceil(3 * sigma));
  std::vector<double> k(static_cast<size_t>(2 * radius + 1));
  double sum = 0;
  for (int i = -radius; i <= radius; ++i) sum += k[static_cast<size_t>(i + radius)] = std::exp(-0.5 * i * i / (sigma * sigma));
  for (double& w : k) w /= sum;
  std::vector<double> t(v.size());
  // Rows first into t, then columns from t back into v. Indices past an edge are clamped, which
  // repeats the edge value.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      double a = 0;
      for (int i = -radius; i <= radius; ++i)
        a += k[static_cast<size_t>(i + radius)] * v[static_cast<size_t>(r) * cols + std::clamp(c + i, 0, cols - 1)];
      t[static_cast<size_t>(r) * cols + c] = a;
    }
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      double a = 0;
      for (int i = -radius; i <= radius; ++i)
        a += k[static_cast<size_t>(i + radius)] * t[static_cast<size_t>(std::clamp(r + i, 0, rows - 1)) * cols + c];
      v[static_cast<size_t>(r) * cols + c] = a;
    }
}

// Maps a world point back into the grid. It shifts to the centre, undoes the perspective, turns by
// minus the angle and undoes the mirror. It then scales by the module size, with the grid's middle
// at the centre.
bool DarkAt(const CodeLayout& l, double x, double y) {
  const double a = l.angleDeg * std::numbers::pi / 180.0;
  double dx = x - l.centreX, dy = y - l.centreY;
  if (l.perspective != 0) {
    const double w = 1 + l.perspective * dy;
    // Where the factor falls to 0.05 or below, the point counts as light before any division by a
    // near-zero or negative factor.
    if (w <= 0.05) return false;
    dx /= w;
    dy /= w;
  }
  double u = std::cos(a) * dx + std::sin(a) * dy;
  const double v = -std::sin(a) * dx + std::cos(a) * dy;
  if (l.mirrored) u = -u;
  const double col = u / l.module + l.grid.cols / 2.0;
  double row;
  // For one-row grids, row runs from 0 to 1 across the bar height, so any point within half a bar
  // of the centre line lands on row 0.
  if (l.grid.rows == 1) {
    const double bar = l.barHeight > 0 ? l.barHeight : 20 * l.module;
    row = v / bar + 0.5;
  } else {
    row = v / l.module + l.grid.rows / 2.0;
  }
  // Checked before the cast because truncation takes -0.5 to 0, which would widen the first row
  // and column by a module.
  if (col < 0 || row < 0) return false;
  const int c = static_cast<int>(col), r = static_cast<int>(row);
  if (!l.grid.Dark(r, c)) return false;
  if (!l.dots || l.grid.rows == 1) return true;
  // Offsets are measured from the module centre in modules. With dotDiameter 0.8 the radius is
  // 0.4, so a corner at (0.5, 0.5) stays light while the centre is dark.
  const double fc = col - c - 0.5, fr = row - r - 0.5, rad = l.dotDiameter / 2.0;
  return fc * fc + fr * fr <= rad * rad;
}

} // namespace

// Samples an n by n grid of sub-cell centres over the footprint. With n = 3 the offsets are -1/3,
// 0 and 1/3 of sx and sy, and the result is the dark share in ninths.
double Darkness(const CodeLayout& layout, double x, double y, double sx, double sy, int supersample) {
  // A supersample of 0 or less still samples once.
  const int n = std::max(1, supersample);
  int dark = 0;
  for (int i = 0; i < n; ++i)
    for (int j = 0; j < n; ++j)
      dark += DarkAt(layout, x + ((j + 0.5) / n - 0.5) * sx, y + ((i + 0.5) / n - 0.5) * sy) ? 1 : 0;
  return static_cast<double>(dark) / (n * n);
}

std::vector<uint8_t> RenderGrey(const CodeLayout& layout, int cols, int rows, const zPoint3d64f& offset, double sx,
                                double sy, uint8_t dark, uint8_t light) {
  std::vector<uint8_t> out(static_cast<size_t>(rows) * cols);
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < cols; ++c) {
      const double d = Darkness(layout, offset.x + c * sx, offset.y + r * sy, sx, sy);
      // Linear mix: with the defaults 20 and 235, d = 0.5 gives 235 - 107.5 = 127.5, which rounds
      // to 128. The subtraction is done in int, so dark below light works.
      out[static_cast<size_t>(r) * cols + c] = static_cast<uint8_t>(std::lround(light + (dark - light) * d));
    }
  return out;
}

ModuleGrid TextGrid(const std::string& text, int capDots) {
  // The text as heights of one unit per dot, a hundred counts deep: the counts are its ink.
  OcrText::TextSurfaceSpec spec;
  spec.text = text;
  spec.charHeight = std::max(1, capDots);
  spec.pitchX = spec.pitchY = 1.0;
  spec.margin = 0;
  spec.depth = 1.0;
  spec.tiltX = spec.tiltY = 0;
  spec.base = 0;
  spec.noise = 0;
  spec.zScale = 0.01;
  const OcrText::TextSurface ink = OcrText::RenderTextSurface(spec);
  ModuleGrid g;
  g.cols = static_cast<int>(ink.width);
  g.rows = static_cast<int>(ink.length);
  g.dark.resize(ink.heights.size());
  // Depth 1.0 at 0.01 per count makes full ink 100 counts, so over 50 keeps a dot only where ink
  // covers more than half of it.
  for (size_t i = 0; i < g.dark.size(); ++i) g.dark[i] = ink.heights[i] > 50;
  return g;
}

ModuleGrid ArrowGrid(int side) {
  ModuleGrid g;
  // Sides under 3 are raised to 3.
  g.rows = g.cols = std::max(3, side);
  g.dark.resize(static_cast<size_t>(g.rows) * g.cols);
  const double mid = (g.rows - 1) / 2.0;
  for (int r = 0; r < g.rows; ++r)
    for (int c = 0; c < g.cols; ++c) {
      // With side 15, mid is 7 and the shaft takes rows with |r - 7| <= 2.5, that is rows 5 to 9,
      // over columns 0 to 6.
      const double across = std::fabs(r - mid);
      // A shaft a third of the side wide over the first half, a head narrowing to the tip.
      const bool shaft = c < g.cols / 2 && across <= g.rows / 6.0;
      // The head's half-width falls linearly to 0 at the last column. With side 15 the slope is 7
      // / 6.5, so column 7 spans all rows and column 14 only row 7.
      const bool head = c >= g.cols / 2 && across <= (g.cols - 1 - c) * (mid / (g.cols - 1 - g.cols / 2.0));
      g.dark[static_cast<size_t>(r) * g.cols + c] = shaft || head;
    }
  return g;
}

std::vector<CodeLayout> Label(const CodeLayout& code, const LabelSpec& label) {
  std::vector<CodeLayout> out{code};
  const double a = code.angleDeg * std::numbers::pi / 180.0;
  // A place in the code's frame (u across, v down the code) as a layout turned with the code.
  const auto placed = [&](ModuleGrid grid, double u, double v, double module) {
    CodeLayout l;
    l.grid = std::move(grid);
    l.module = module;
    l.angleDeg = code.angleDeg;
    l.mirrored = code.mirrored;
    // u is flipped before the turn, as DarkAt flips it, so label items stay on the same side of a
    // mirrored code.
    if (code.mirrored) u = -u;
    l.centreX = code.centreX + std::cos(a) * u - std::sin(a) * v;
    l.centreY = code.centreY + std::sin(a) * u + std::cos(a) * v;
    return l;
  };
  const double halfW = code.grid.cols * code.module / 2;
  // Uses the same bar-height rule as DarkAt, where 0 means 20 modules.
  const double halfH = code.grid.rows == 1 ? (code.barHeight > 0 ? code.barHeight : 20 * code.module) / 2
                                           : code.grid.rows * code.module / 2;
  const double gap = label.gap * code.module;
  double below = halfH + gap;
  if (!label.caption.empty()) {
    constexpr int kCapDots = 24;
    // kCapDots dots span a capital's height, so each dot is captionHeight / 24 world units.
    const double dot = label.captionHeight / kCapDots;
    // Placed first only to render the grid and learn its height. It is then placed again so that
    // its top sits one gap below the code.
    CodeLayout text = placed(TextGrid(label.caption, kCapDots), 0, 0, dot);
    const double textH = text.grid.rows * dot;
    text = placed(std::move(text.grid), 0, below + textH / 2, dot);
    out.push_back(std::move(text));
    // below moves past the caption and another gap, so the lower rule goes under the caption.
    below += textH + gap;
  }
  // Rules span the code plus 10 modules each side for bar codes, or two gaps each side otherwise.
  // A 10-module square code at module 0.5 with gap 1 gives 5 + 4 = 9.
  const double width = 2 * halfW + (code.grid.rows == 1 ? 20 * code.module : 4 * gap);
  if (label.rule > 0) {
    // A single dark module whose module size is the rule's length. As a one-row grid, its
    // thickness comes from barHeight.
    ModuleGrid bar{1, 1, {1}};
    for (const double v : {-(halfH + gap), below}) {
      // Each rule's centre moves outward by half its thickness, so its inner edge lies exactly on
      // the gap line above or on below.
      CodeLayout rule = placed(bar, 0, v + (v < 0 ? -1 : 1) * label.rule * code.module / 2, width);
      rule.barHeight = label.rule * code.module;
      out.push_back(std::move(rule));
    }
  }
  if (label.arrow) {
    // The arrow square is at most 8 modules and never taller than the code.
    const double side = std::min(2 * halfH, 8 * code.module);
    // Beside a one-dimensional code, outside the ten modules of quiet zone its scan needs.
    const double aside = code.grid.rows == 1 ? std::max(gap, 10 * code.module) : gap;
    // The arrow is 15 dots of side / 15 each. Its centre is set so that its right edge stands
    // aside from the code's left edge, pointing along +u toward the code.
    out.push_back(placed(ArrowGrid(15), -(halfW + aside + side / 2), 0, side / 15));
  }
  return out;
}

Tl::Object MakeCodeSurface(const CodeLayout& layout, const SurfaceSpec& spec) {
  return MakeCodeSurface(std::vector<CodeLayout>{layout}, spec);
}

Tl::Object MakeCodeSurface(const std::vector<CodeLayout>& layouts, const SurfaceSpec& spec) {
  Tl::Object msg;
  if (TvSurfaceMsg_Construct(msg.Out(), z16s_Type(), static_cast<zSize>(spec.cols), static_cast<zSize>(spec.rows),
                             spec.intensity ? 1 : 0, nullptr) != zOK)
    throw std::runtime_error("surface construction failed");
  TvSurfaceMsg_SetOffset(msg.Get(), spec.offset);
  TvSurfaceMsg_SetScale(msg.Get(), spec.scale);
  TvSurfaceMsg_SetPixelFormat(msg.Get(), 1);
  zArray2 heights = TvSurfaceMsg_PointsArray(msg.Get(), 0);
  zArray2 intensity = spec.intensity ? TvSurfaceMsg_IntensityArray(msg.Get(), 0) : nullptr;
  // Draw order is the phase, then per point a Gauss for noise and a Uniform for dropouts when
  // these are on, then two draws per spike. Changing this order, or which options are on, changes
  // every later value for the same seed.
  Rng rng{spec.seed};
  const double sx = spec.scale.x, sy = spec.scale.y;
  const size_t points = static_cast<size_t>(spec.rows) * static_cast<size_t>(spec.cols);
  std::vector<double> darkness(points, 0.0);
  for (int r = 0; r < spec.rows; ++r)
    for (int c = 0; c < spec.cols; ++c) {
      const double x = spec.offset.x + c * sx, y = spec.offset.y + r * sy;
      double& d = darkness[static_cast<size_t>(r) * spec.cols + c];
      // Taking the maximum keeps overlapping layouts from going past 1. The footprint uses
      // absolute scales because a scale may be negative.
      for (const auto& l : layouts) d = std::max(d, Darkness(l, x, y, std::fabs(sx), std::fabs(sy)));
    }
  // The blur acts on darkness, so edges soften in heights and intensity alike.
  if (spec.blur > 0) Blur(darkness, spec.cols, spec.rows, spec.blur);
  // Drawn only when used, so that surfaces without it keep their noise.
  const double phase = spec.unevenDepth > 0 ? rng.Uniform() * 2 * std::numbers::pi : 0.0;
  for (int r = 0; r < spec.rows; ++r) {
    auto* h = static_cast<z16s*>(zArray2_Row(heights, static_cast<zSize>(r)));
    auto* in = intensity ? static_cast<z8u*>(zArray2_Row(intensity, static_cast<zSize>(r))) : nullptr;
    for (int c = 0; c < spec.cols; ++c) {
      const double x = spec.offset.x + c * sx, y = spec.offset.y + r * sy;
      const double d = darkness[static_cast<size_t>(r) * spec.cols + c];
      double z = spec.baseHeight + spec.tiltX * (x - spec.offset.x) + spec.tiltY * (y - spec.offset.y);
      double depth = spec.depth;
      if (spec.unevenDepth > 0) {
        // The wave runs about 0.7 cycles across x and 0.4 down y. Depth scales from 1 down to 1 -
        // unevenDepth, so 0.5 halves it at the crests.
        const double wave = std::sin(2 * std::numbers::pi * (0.7 * c / spec.cols + 0.4 * r / spec.rows) + phase);
        depth *= 1 - spec.unevenDepth * (0.5 + 0.5 * wave);
      }
      // With flatHeights, the heights carry only the plane and the noise.
      if (!spec.flatHeights) z += (spec.engraved ? -depth : depth) * d;
      if (spec.noise > 0) z += spec.noise * rng.Gauss();
      bool null = spec.dropouts > 0 && rng.Uniform() < spec.dropouts;
      if (spec.holeRadius > 0 && std::hypot(x - spec.holeX, y - spec.holeY) <= spec.holeRadius) null = true;
      // Clamping to ±32767 keeps -32768 as the null marker. Base 1.0 at z scale 0.001 and z offset
      // 0 gives 1000, and a fully dark point raised by 0.2 gives 1200.
      const double raw = std::clamp(std::round((z - spec.offset.z) / spec.scale.z), -32767.0, 32767.0);
      h[c] = null ? static_cast<z16s>(-32768) : static_cast<z16s>(raw);
      // Uses the same darkness as the heights: 235 where light, 20 where fully dark.
      if (in) in[c] = static_cast<z8u>(std::lround(235 - 215 * d));
    }
  }
  // Spikes alternate between +32000 and -30000. Positions are drawn independently, so they may
  // repeat and may overwrite null points.
  for (int i = 0; i < spec.spikes; ++i) {
    const auto r = static_cast<zSize>(rng.Next() % static_cast<uint64_t>(spec.rows));
    const auto c = static_cast<zSize>(rng.Next() % static_cast<uint64_t>(spec.cols));
    *static_cast<z16s*>(zArray2_Item(heights, r, c)) = static_cast<z16s>(i % 2 ? -30000 : 32000);
  }
  return msg;
}

} // namespace CodeImages

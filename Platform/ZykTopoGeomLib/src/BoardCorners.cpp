// Checkerboard corners on a height map's intensities: candidates where the diagonals of a saddle test
// see opposite colours, each then placed where the edges through it meet, and the board places found
// by walking the grid from the corner nearest the middle.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <vector>
#include "Distortion.h"

namespace ZykTopo {
namespace {

// The window the edges are read in: a share of a field around the corner, so that only the two edges
// through it cross the window, with a floor and a ceiling in pixels.
constexpr double kEdgeWindowShare = 0.35;
constexpr double kEdgeWindowMinPixels = 2.5, kEdgeWindowMaxPixels = 24.0;
// Gradients weaker than this share of the window's strongest are flat-field noise, not edge.
constexpr double kEdgeGradientFloor = 0.02;
// Below this ratio of its two principal strengths the window holds one edge direction only: no corner.
constexpr double kEdgeCrossing = 0.05;
constexpr double kEdgeFirstWindowMaxPixels = 64.0;
constexpr int kEdgeIterations = 20;
// A candidate lies within a quarter field of its corner on either axis; a field's centre, where the board
// is symmetric too, lies 0.7 fields away.
constexpr double kEdgeWander = 0.45;

struct Point2 {
  double x = 0, y = 0;
};

class EdgeImage {
public:
  EdgeImage(const SurfaceGrid& g, int border) : g_(g), border_(std::max(0, border)) {}

  Point2 At(int c, int r) const { return {g_.x0 + c * g_.pitchX, g_.y0 + r * g_.pitchY}; }

  // The intensity gradient (per mm) at a pixel whose four neighbours are inside the search border and
  // seen; false otherwise.
  bool Gradient(int c, int r, Point2& out) const {
    if (c - 1 < border_ || r - 1 < border_ || c + 1 >= g_.columns - border_ || r + 1 >= g_.rows - border_) return false;
    if (!Seen(c - 1, r) || !Seen(c + 1, r) || !Seen(c, r - 1) || !Seen(c, r + 1)) return false;
    out = {(In(c + 1, r) - In(c - 1, r)) / (2 * g_.pitchX), (In(c, r + 1) - In(c, r - 1)) / (2 * g_.pitchY)};
    return true;
  }

  // The point where the edges through the window around `start` meet: each pixel's gradient says that the
  // edge it lies on runs through it across the gradient, and the point nearest all those lines (each
  // weighted by its gradient's strength, which places an edge that the pixels shade exactly) is the
  // corner. The window is centred on the estimate until it settles, so that it is symmetric about the
  // corner. Empty when the window leaves the seen part of the map, holds one edge direction only, or
  // wanders off.
  std::optional<Point2> Refine(Point2 start, double spacing) const {
    const double pitch = std::max(g_.pitchX, g_.pitchY);
    const double narrow =
        std::min(std::clamp(kEdgeWindowShare * spacing, kEdgeWindowMinPixels * pitch, kEdgeWindowMaxPixels * pitch),
                 0.45 * spacing);
    if (narrow < 1.5 * pitch) return std::nullopt;
    // The first window is wide enough to hold the corner from anywhere on its candidate's patch, within
    // a bound on its pixels.
    const double first =
        std::min({0.45 * spacing, std::max(narrow, 0.375 * spacing + 2 * pitch), kEdgeFirstWindowMaxPixels * pitch});
    Point2 q = start;
    for (int iteration = 0; iteration < kEdgeIterations; ++iteration) {
      const double radius = iteration == 0 ? first : narrow;
      const int c0 = static_cast<int>(std::floor((q.x - radius - g_.x0) / g_.pitchX));
      const int c1 = static_cast<int>(std::ceil((q.x + radius - g_.x0) / g_.pitchX));
      const int r0 = static_cast<int>(std::floor((q.y - radius - g_.y0) / g_.pitchY));
      const int r1 = static_cast<int>(std::ceil((q.y + radius - g_.y0) / g_.pitchY));
      struct Sample {
        Point2 p, g;
        double weight, strength;
      };
      std::vector<Sample> samples;
      double strongest = 0;
      for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
          const Point2 p = At(c, r);
          // Full weight inside, fading over the last pixel: the sums follow the window smoothly.
          const double weight = std::clamp((radius - std::hypot(p.x - q.x, p.y - q.y)) / pitch, 0.0, 1.0);
          if (weight <= 0) continue;
          Point2 grad;
          if (!Gradient(c, r, grad)) return std::nullopt;
          const double strength = std::hypot(grad.x, grad.y);
          strongest = std::max(strongest, strength);
          samples.push_back({p, grad, weight, strength});
        }
      if (!(strongest > 0)) return std::nullopt;
      double axx = 0, axy = 0, ayy = 0, bx = 0, by = 0;
      for (const Sample& s : samples) {
        if (s.strength < kEdgeGradientFloor * strongest) continue;
        const double k = s.weight / s.strength;
        const double xx = k * s.g.x * s.g.x, xy = k * s.g.x * s.g.y, yy = k * s.g.y * s.g.y;
        axx += xx;
        axy += xy;
        ayy += yy;
        bx += xx * s.p.x + xy * s.p.y;
        by += xy * s.p.x + yy * s.p.y;
      }
      const double det = axx * ayy - axy * axy, trace = axx + ayy;
      const double spread = std::sqrt(std::max(0.0, trace * trace / 4 - det));
      const double weak = trace / 2 - spread, strong = trace / 2 + spread;
      if (!(strong > 0) || weak < kEdgeCrossing * strong) return std::nullopt;
      const Point2 next{(ayy * bx - axy * by) / det, (axx * by - axy * bx) / det};
      if (!std::isfinite(next.x) || !std::isfinite(next.y) ||
          std::hypot(next.x - start.x, next.y - start.y) > kEdgeWander * spacing || !Inside(next))
        return std::nullopt;
      const double moved = std::hypot(next.x - q.x, next.y - q.y);
      q = next;
      if (iteration > 0 && moved < 1e-4 * pitch) return q;
    }
    return std::nullopt;
  }

private:
  bool Inside(const Point2& p) const {
    return p.x >= g_.x0 && p.x <= g_.x0 + (g_.columns - 1) * g_.pitchX && p.y >= g_.y0 &&
           p.y <= g_.y0 + (g_.rows - 1) * g_.pitchY;
  }
  bool Seen(int c, int r) const { return std::isfinite(g_.z[Index(c, r)]); }
  double In(int c, int r) const { return g_.intensity[Index(c, r)]; }
  size_t Index(int c, int r) const {
    return static_cast<size_t>(r) * static_cast<size_t>(g_.columns) + static_cast<size_t>(c);
  }

  const SurfaceGrid& g_;
  int border_;
};

// Where to look for corners: the centre of each patch of pixels where the saddle test answers with at
// least half its peak, one patch per corner (the patches of neighbouring corners lie a field apart).
std::vector<Point2> CornerCandidates(const SurfaceGrid& g, double spacing, int border) {
  std::vector<Point2> candidates;
  // Half the diagonal reach of the saddle test: a quarter of a field, at least one pixel. Only where to
  // look depends on it, not where a corner is placed.
  const int dx = std::max(1, static_cast<int>(std::lround(spacing / g.pitchX / 4)));
  const int dy = std::max(1, static_cast<int>(std::lround(spacing / g.pitchY / 4)));
  const int b = std::max(0, border);
  const int c0 = b + dx, c1 = g.columns - b - dx, r0 = b + dy, r1 = g.rows - b - dy;
  if (c0 >= c1 || r0 >= r1) return candidates;
  const size_t cols = static_cast<size_t>(g.columns);
  auto index = [&](int r, int c) { return static_cast<size_t>(r) * cols + static_cast<size_t>(c); };
  auto seen = [&](int r, int c) { return std::isfinite(g.z[index(r, c)]); };
  auto in = [&](int r, int c) { return g.intensity[index(r, c)]; };
  // At a corner the two diagonals see opposite colours; along an edge or inside a field they agree.
  // Sums of four 8-bit intensities: exact in a float.
  std::vector<float> response(g.z.size(), 0.0f);
  double peak = 0;
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) {
      if (!seen(r - dy, c - dx) || !seen(r + dy, c + dx) || !seen(r - dy, c + dx) || !seen(r + dy, c - dx)) continue;
      const double v = std::abs(in(r - dy, c - dx) + in(r + dy, c + dx) - in(r - dy, c + dx) - in(r + dy, c - dx));
      response[index(r, c)] = static_cast<float>(v);
      peak = std::max(peak, v);
    }
  if (!(peak > 0)) return candidates;
  const double threshold = peak / 2;
  std::vector<char> visited(g.z.size(), 0);
  std::vector<std::pair<int, int>> stack;
  for (int r = r0; r < r1; ++r)
    for (int c = c0; c < c1; ++c) {
      if (visited[index(r, c)] != 0 || response[index(r, c)] < threshold) continue;
      double sw = 0, sc = 0, sr = 0;
      visited[index(r, c)] = 1;
      stack.assign(1, {c, r});
      while (!stack.empty()) {
        const auto [pc, pr] = stack.back();
        stack.pop_back();
        const double w = response[index(pr, pc)] - threshold + 1e-9 * peak;
        sw += w;
        sc += w * pc;
        sr += w * pr;
        const std::pair<int, int> next[4] = {{pc + 1, pr}, {pc - 1, pr}, {pc, pr + 1}, {pc, pr - 1}};
        for (const auto& [nc, nr] : next) {
          if (nc < c0 || nc >= c1 || nr < r0 || nr >= r1) continue;
          if (visited[index(nr, nc)] != 0 || response[index(nr, nc)] < threshold) continue;
          visited[index(nr, nc)] = 1;
          stack.emplace_back(nc, nr);
        }
      }
      candidates.push_back({g.x0 + sc / sw * g.pitchX, g.y0 + sr / sw * g.pitchY});
    }
  return candidates;
}

} // namespace

std::vector<BoardCorner> FindBoardCorners(const SurfaceGrid& g, double spacing, int border) {
  std::vector<BoardCorner> corners;
  if (g.intensity.empty() || g.columns < 3 || g.rows < 3 || !(spacing > 0) || !(g.pitchX > 0) || !(g.pitchY > 0) ||
      !std::isfinite(spacing))
    return corners;
  const EdgeImage image(g, border);
  const size_t cols = static_cast<size_t>(g.columns);
  // Corners by field cell, to find those already placed nearby.
  std::unordered_map<uint64_t, std::vector<size_t>> cells;
  auto cell = [&](double u, double v, int du, int dv) {
    const auto place = [spacing](double w) { return static_cast<int64_t>(std::clamp(std::floor(w / spacing), -1e15, 1e15)); };
    const int64_t i = place(u) + du, j = place(v) + dv;
    return (static_cast<uint64_t>(i) << 32) ^ static_cast<uint64_t>(static_cast<uint32_t>(j));
  };
  for (const Point2& candidate : CornerCandidates(g, spacing, border)) {
    const std::optional<Point2> q = image.Refine(candidate, spacing);
    if (!q) continue;
    // Candidates of one corner settle on the same point.
    bool known = false;
    for (int du = -1; du <= 1 && !known; ++du)
      for (int dv = -1; dv <= 1 && !known; ++dv) {
        const auto it = cells.find(cell(q->x, q->y, du, dv));
        if (it == cells.end()) continue;
        for (size_t k : it->second)
          known = known || std::hypot(corners[k].u - q->x, corners[k].v - q->y) < 0.25 * spacing;
      }
    if (known) continue;
    cells[cell(q->x, q->y, 0, 0)].push_back(corners.size());
    const auto fc = static_cast<size_t>(std::clamp(std::lround((q->x - g.x0) / g.pitchX), 0L, static_cast<long>(g.columns - 1)));
    const auto fr = static_cast<size_t>(std::clamp(std::lround((q->y - g.y0) / g.pitchY), 0L, static_cast<long>(g.rows - 1)));
    corners.push_back(BoardCorner{q->x, q->y, g.z[fr * cols + fc], 0, 0});
  }
  if (corners.empty()) return corners;

  // Board places: from the corner nearest the middle, each neighbour is looked for one field further on,
  // in the direction it was reached by when that is known, so a slowly bending grid is followed.
  double mu = 0, mv = 0;
  for (const BoardCorner& k : corners) {
    mu += k.u;
    mv += k.v;
  }
  mu /= static_cast<double>(corners.size());
  mv /= static_cast<double>(corners.size());
  size_t origin = 0;
  for (size_t k = 1; k < corners.size(); ++k)
    if (std::hypot(corners[k].u - mu, corners[k].v - mv) < std::hypot(corners[origin].u - mu, corners[origin].v - mv))
      origin = k;
  std::vector<int> placed(corners.size(), 0);
  std::vector<std::array<double, 4>> reach(corners.size(), {spacing, spacing, spacing, spacing});
  const int di[4] = {1, -1, 0, 0}, dj[4] = {0, 0, 1, -1};
  std::vector<size_t> queue{origin};
  placed[origin] = 1;
  for (size_t q = 0; q < queue.size(); ++q) {
    const BoardCorner& from = corners[queue[q]];
    for (int k = 0; k < 4; ++k) {
      const double step = reach[queue[q]][static_cast<size_t>(k)];
      const double pu = from.u + di[k] * step, pv = from.v + dj[k] * step;
      size_t found = corners.size();
      double nearest = 0.35 * spacing;
      for (size_t m = 0; m < corners.size(); ++m) {
        if (placed[m] != 0) continue;
        const double dist = std::hypot(corners[m].u - pu, corners[m].v - pv);
        if (dist < nearest) {
          nearest = dist;
          found = m;
        }
      }
      if (found == corners.size()) continue;
      placed[found] = 1;
      corners[found].i = from.i + di[k];
      corners[found].j = from.j + dj[k];
      reach[found] = reach[queue[q]];
      reach[found][static_cast<size_t>(k)] = k < 2 ? std::abs(corners[found].u - from.u) : std::abs(corners[found].v - from.v);
      queue.push_back(found);
    }
  }
  std::vector<BoardCorner> board;
  for (size_t k : queue) board.push_back(corners[k]);
  return board;
}

} // namespace ZykTopo

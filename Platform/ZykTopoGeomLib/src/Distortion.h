// The distortion tree's computations: the checkerboard alignment that fits the model and the
// resampling that applies it.
#pragma once
#include <string>
#include <utility>
#include <vector>
#include "Model.h"

namespace ZykTopo {

inline constexpr int kDistortionItemCommand = 12501;

// The value item after 12501 (working mode, search border); null without one.
ZykElementItem* DistortionItem(ZykElement& e);

// A checkerboard corner: where it was measured and its place on the board (columns i, rows j).
struct BoardCorner {
  double u = 0, v = 0, z = 0;
  int i = 0, j = 0;
};

// A height map in mm as the distortion tree reads it: NaN where nothing was seen.
struct SurfaceGrid {
  int columns = 0, rows = 0;
  double x0 = 0, y0 = 0, pitchX = 0, pitchY = 0;
  std::vector<double> z;
  std::vector<double> intensity; // empty without intensities
};

// Corners of a checkerboard of `spacing` mm on the intensities, `border` pixels off each edge, each where
// the edges through it meet (to a fraction of a pixel), with their board places (the corner nearest the
// centre is (0, 0)). A corner whose surroundings the border or an unseen point cuts is left out. Empty
// when none are found.
std::vector<BoardCorner> FindBoardCorners(const SurfaceGrid& surface, double spacing, int border);

// Fits the model of `order` on the corners of a board of `spacing` whose corners lie on the world's
// grid of that spacing. Answers an empty text and fills `d` (model, board width, deviation, radius) on
// success, else why not.
std::string FitDistortion(const std::vector<BoardCorner>& corners, double spacing, int order, DistortionData& d);

// The model's maps, measured to true and back.
std::pair<double, double> Forward(const DistortionData& d, double u, double v);
std::pair<double, double> Inverse(const DistortionData& d, double x, double y);

// The tree's run on one input message: results by output id.
std::vector<std::pair<std::string, ObjectHandle>> RunDistortion(ZykElement& e, zObject input);

} // namespace ZykTopo

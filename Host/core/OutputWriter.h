// Writes what one step's tool sent into the step's folder, by the kind of each message:
//   surfaces      <output>_<n>.tif (+ <output>_<n>.intensity.tif) and <output>_<n>.png, n counting
//                 that output's surfaces from 0;
//   point clouds  <output>_<n>.ply, binary little-endian, the points that are not null;
//   and meshes    <output>_<n>.ply with vertices and faces (PlyWriter.h);
//   measurements  <output>.jsonl, one line per message: {"set", "value", "valid"[, "position"]};
//   strings       <output>.jsonl, one line per message: {"set", "text"[, "position"]};
//   graphics      <output>.json, a list of {"set", "pointSets", "polylines", "labels"}.
// Every file is written whole (temporary file, then rename).
#pragma once
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "SurfaceImage.h"
#include "ToolRunner.h"

namespace TlPryx {

struct WrittenOutputs {
  std::vector<std::filesystem::path> files; // relative to the folder
  std::vector<std::string> skipped;         // "<output>: <n> <kind> messages" tlpryx has no writer for
};

WrittenOutputs WriteStepOutputs(const std::filesystem::path& folder, const std::vector<RecordedOutput>& recorded);

// The files of one surface: the heights TIFF, the intensity TIFF when there are intensities, the PNG
// preview. Answers the file names written.
std::vector<std::string> WriteSurfaceFiles(const std::filesystem::path& folder, const std::string& baseName,
                                           const SurfaceImage& surface);

} // namespace TlPryx

// The benchmarks' sets of surfaces as groups (set, code type, variant) and their writing as files that
// tlpryx's "surface" source reads, with a manifest, for runs of built tools side by side.
#pragma once
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include <Tl/Object.h>

#include "JobFile.h"

namespace BarcodeBench {

using Params = std::vector<std::pair<std::string, TlPryx::Json>>;

struct Group {
  std::string set;      // the benchmark's name without BM_ ("LabelRates", "HardDamaged", ...)
  std::string type;     // "QR", "DataMatrix", "Code128", "EAN13", or "Any" where no code is there
  std::string codeType; // the tool's CodeType choice for the type ("Any" for "Any")
  std::string variant;  // "engraved", "raised", "tilted", a label style or "plate"
  int count = 0;
  Params params; // what the benchmark sets beside UseRegion off and DataType Heightmap
  // The i-th surface and the text on it ("" where there is none).
  std::function<Tl::Object(int i, std::string& text)> make;

  std::string Name() const { return set + "/" + type + "/" + variant; }
};

// Every group of DecodeRates, LabelRates, LabelKindRates, BlankPlates and the hard sets, in that order.
std::vector<Group> AllGroups();
// The hard sets' groups only (HardDamaged, HardLowContrast, HardLowContrastReversed, HardNoise, HardLarge).
std::vector<Group> HardGroups();

// Writes the surfaces of the groups whose Name() matches `select` (at most `limit` of each, all when
// negative) under dir/<set>/<type>-<variant>/NNN.tif, each read back and compared with what the tool
// gets in memory, and dir/manifest.json listing every surface: set, type, code_type, variant, file
// (relative to dir), params (as the benchmark runs it, UseRegion and DataType included) and text.
// With `read`, each surface's entry also has "in_process": what read(group, surface) gives (the tool
// run in this process on the surface in memory), to be compared with what tlpryx reads from the file.
// Throws std::runtime_error on any failure. Returns the number of surfaces written.
using InProcessRead = std::function<std::string(const Group& group, const Tl::Object& surface)>;
int WriteSets(const std::filesystem::path& dir, const std::regex& select, int limit, const InProcessRead& read = {});

} // namespace BarcodeBench

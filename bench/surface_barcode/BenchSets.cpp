// The benchmarks' sets as groups, and their writing as surface TIFFs with a manifest (BenchSets.h).
#include "BenchSets.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "BenchSamples.h"
#include "SurfaceMessages.h"
#include "SurfaceTiff.h"

namespace BarcodeBench {

namespace {

// Indexed by LabelStyle; these become the variant part of the LabelKindRates groups.
const char* const kLabelStyleSlugs[] = {"plain", "dense", "light-on-dark", "fine-bars"};

// A negative kind gives "Any" as both the type and the code type, as the blank plates use.
Group MakeGroup(std::string set, int kind, std::string variant, int count, Params params,
                std::function<Tl::Object(int, std::string&)> make) {
  Group g;
  g.set = std::move(set);
  g.type = kind < 0 ? "Any" : kCodeKindNames[kind];
  g.codeType = kind < 0 ? "Any" : kToolCodeTypes[kind];
  g.variant = std::move(variant);
  g.count = count;
  g.params = std::move(params);
  g.make = std::move(make);
  return g;
}

} // namespace

// Each kind gets 3 damaged, 2 low-contrast, 1 noise and 3 large groups of 40 surfaces: 9 groups
// per kind, 36 in all.
std::vector<Group> HardGroups() {
  std::vector<Group> groups;
  constexpr int kCount = 40;
  // The hard seeds start at 2000 (damaged), 3000, 4000 and 5000 (large). All lie above the
  // label-kind seeds, whose largest offset is 900 + 300 + 39 = 1239.
  const auto seed = [](int hard, int kind, int variant, int i) { return RateSeed(kind, variant, 2000 + 1000 * hard + i); };
  // The returned closure captures seed and the arguments by copy, so it still works after
  // HardGroups has returned.
  const auto hardMake = [&](int hard, int kind, int variant) {
    return [=](int i, std::string& text) {
      return MakeHardSample(hard, kind, variant, seed(hard, kind, variant, i), i, kCount, text);
    };
  };
  for (int kind : {kRateQR, kRateDatamatrix, kRateCode128, kRateEan13}) {
    const std::string type = kToolCodeTypes[kind];
    for (int variant : {kEngraved, kRaised, kTilted})
      groups.push_back(MakeGroup("HardDamaged", kind, kVariantNames[variant], kCount,
                                 {{"CodeType", type}, {"ReversePolarity", variant == kRaised}},
                                 hardMake(kDamaged, kind, variant)));
    // The same surfaces with and without ReversePolarity: held-out raised codes run with the defaults.
    groups.push_back(MakeGroup("HardLowContrast", kind, "raised", kCount, {{"CodeType", type}},
                               hardMake(kLowContrast, kind, kRaised)));
    // Same hard kind, kind and variant as the previous group, so both groups make identical
    // surfaces; only ReversePolarity differs.
    groups.push_back(MakeGroup("HardLowContrastReversed", kind, "raised", kCount,
                               {{"CodeType", type}, {"ReversePolarity", true}}, hardMake(kLowContrast, kind, kRaised)));
    // One set of plates searched for each code type (the seed leaves the type out).
    groups.push_back(MakeGroup("HardNoise", kind, "plate", kCount, {{"CodeType", type}}, [=](int i, std::string& text) {
      // Kind 0 and variant 0 in the seed give all four kinds' noise groups the same 40 plates.
      return MakeHardSample(kNoisePlate, kind, kEngraved, seed(kNoisePlate, 0, 0, i), i, kCount, text);
    }));
    for (int variant : {kEngraved, kRaised, kTilted})
      groups.push_back(MakeGroup("HardLarge", kind, kVariantNames[variant], kCount,
                                 {{"CodeType", type}, {"ReversePolarity", variant == kRaised}},
                                 hardMake(kLargePlate, kind, variant)));
  }
  return groups;
}

// 12 decode-rate groups, 12 label groups, 6 label-kind groups, 1 blank group and the 36 hard
// groups: 67 in all.
std::vector<Group> AllGroups() {
  std::vector<Group> groups;
  const int kinds[] = {kRateQR, kRateDatamatrix, kRateCode128, kRateEan13};
  for (int kind : kinds)
    for (int variant : {kEngraved, kRaised, kTilted})
      groups.push_back(MakeGroup("DecodeRates", kind, kVariantNames[variant], 40, {{"CodeType", "Any"}},
                                 [=](int i, std::string& text) {
                                   // Only the main surface is kept; the flat, unspiked and spiked
                                   // copies are dropped.
                                   RateSample s = MakeRateSample(kind, variant, RateSeed(kind, variant, i));
                                   text = s.text;
                                   return s.surface;
                                 }));
  for (int kind : kinds)
    for (int variant : {kEngraved, kRaised, kTilted})
      groups.push_back(MakeGroup("LabelRates", kind, kVariantNames[variant], 40,
                                 {{"CodeType", "Any"}, {"ReversePolarity", variant == kRaised}, {"TimeOut", 2000}},
                                 [=](int i, std::string& text) {
                                   return MakeLabelSample(kind, variant, RateSeed(kind, variant, 500 + i), text);
                                 }));
  const std::pair<int, int> kindsOfStyles[] = {{kDenseLabel, kRateQR},           {kDenseLabel, kRateDatamatrix},
                                               {kLightOnDarkLabel, kRateQR},     {kLightOnDarkLabel, kRateDatamatrix},
                                               {kFineBarsLabel, kRateCode128},   {kFineBarsLabel, kRateEan13}};
  for (const auto& [style, kind] : kindsOfStyles)
    groups.push_back(MakeGroup("LabelKindRates", kind, kLabelStyleSlugs[style], 40,
                               {{"CodeType", "Any"}, {"ReversePolarity", style == kLightOnDarkLabel}, {"TimeOut", 2000}},
                               [=](int i, std::string& text) {
                                 return MakeLabelSample(kind, kEngraved, RateSeed(kind, kEngraved, 900 + 100 * style + i),
                                                        text, style);
                               }));
  // The text is cleared so the manifest records an empty text for plates without a code.
  groups.push_back(MakeGroup("BlankPlates", -1, "plate", 100, {{"CodeType", "Any"}}, [](int i, std::string& text) {
    text.clear();
    return MakeBlankPlate(i);
  }));
  for (Group& g : HardGroups()) groups.push_back(std::move(g));
  return groups;
}

namespace {

void WriteFile(const std::filesystem::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing flushes the file first, so a failed flush also fails the stream check below.
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The surface as tlpryx's surface source gives it to the tool: the file read back must hold every
// height, the placement and the intensities (if any) exactly.
void CheckReadBack(const std::filesystem::path& file, const TlPryx::SurfaceImage& written) {
  const TlPryx::SurfaceImage read = TlPryx::ReadSurfaceTiff(file);
  if (read.width != written.width || read.length != written.length || read.heights != written.heights ||
      read.intensities != written.intensities || read.offset != written.offset || read.scale != written.scale)
    throw std::runtime_error(file.string() + " does not read back as the surface written");
}

} // namespace

// Writes set/type-variant/NNN.tif files under dir. A negative limit writes every surface of a
// group; otherwise at most limit per group. Returns the number of surfaces written.
int WriteSets(const std::filesystem::path& dir, const std::regex& select, int limit, const InProcessRead& read) {
  std::filesystem::create_directories(dir);
  TlPryx::Json surfaces = TlPryx::Json::array();
  int written = 0;
  for (const Group& g : AllGroups()) {
    if (!std::regex_search(g.Name(), select)) continue;
    const std::filesystem::path folder = std::filesystem::path(g.set) / (g.type + "-" + g.variant);
    std::filesystem::create_directories(dir / folder);
    TlPryx::Json params = TlPryx::Json::object();
    // These defaults are set first, so a group param with the same key overwrites them.
    params["UseRegion"] = false;
    params["DataType"] = "Heightmap";
    for (const auto& [key, value] : g.params) params[key] = value;
    const int count = limit < 0 ? g.count : std::min(limit, g.count);
    for (int i = 0; i < count; ++i) {
      std::string text;
      const Tl::Object surface = g.make(i, text);
      const TlPryx::SurfaceImage image = TlPryx::SurfaceFromMessage(surface.Get());
      char name[16];
      // %03d gives names 000.tif to 039.tif for groups of 40.
      std::snprintf(name, sizeof name, "%03d.tif", i);
      const std::filesystem::path file = folder / name;
      WriteFile(dir / file, TlPryx::EncodeSurfaceTiff(image));
      if (image.HasIntensity()) WriteFile(TlPryx::IntensityPathFor(dir / file), TlPryx::EncodeIntensityTiff(image));
      // A throw here or from a write leaves the files written so far with no manifest, since the
      // manifest is only written after every group.
      CheckReadBack(dir / file, image);
      surfaces.push_back({{"set", g.set},
                          {"type", g.type},
                          {"code_type", g.codeType},
                          {"variant", g.variant},
                          {"file", file.generic_string()},
                          {"params", params},
                          {"text", text}});
      // The in_process key is added only when a read callback is given.
      if (read) surfaces.back()["in_process"] = read(g, surface);
      ++written;
    }
  }
  std::ofstream out(dir / "manifest.json", std::ios::trunc);
  // dump(1) indents the JSON by one space per level.
  out << TlPryx::Json{{"surfaces", surfaces}}.dump(1) << "\n";
  out.close();
  if (!out) throw std::runtime_error("cannot write " + (dir / "manifest.json").string());
  return written;
}

} // namespace BarcodeBench

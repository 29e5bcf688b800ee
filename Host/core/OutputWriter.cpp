#include "OutputWriter.h"

#include <map>

#include <TlVision/TlVision.h>

#include "AtomicFile.h"
#include "PlyWriter.h"
#include "PreviewPng.h"
#include "SurfaceMessages.h"
#include "SurfaceTiff.h"

namespace TlPryx {
namespace {

Json Point(const zPoint3d64f& p) { return Json::array({p.x, p.y, p.z}); }

Json Points(const zPoint3d64f* points, zSize count) {
  Json list = Json::array();
  for (zSize i = 0; i < count; ++i) list.push_back(Point(points[i]));
  return list;
}

Json SetIndex(size_t set) { return set == kOutsideInputSet ? Json(nullptr) : Json(set); }

Json MeasurementLine(const RecordedOutput& record) {
  zObject msg = record.message.Get();
  Json line{{"set", SetIndex(record.inputSet)},
            {"value", TvMeasurementMsg_Value(msg)},
            {"valid", TvMeasurementMsg_IsValid(msg) != 0}};
  zPoint3d64f position{};
  if (TvMeasurementMsg_HasPosition(msg) && TvMeasurementMsg_Position(msg, &position) == zOK)
    line["position"] = Point(position);
  return line;
}

Json StringLine(const RecordedOutput& record) {
  zObject msg = record.message.Get();
  Json line{{"set", SetIndex(record.inputSet)},
            {"text", std::string(TvStringMsg_Text(msg), TvStringMsg_Length(msg))}};
  zPoint3d64f position{};
  if (TvStringMsg_HasPosition(msg) && TvStringMsg_Position(msg, &position) == zOK) line["position"] = Point(position);
  return line;
}

std::string Colour(z32u argb) {
  char text[16];
  std::snprintf(text, sizeof text, "#%08X", static_cast<unsigned>(argb));
  return text;
}

Json GraphicEntry(const RecordedOutput& record) {
  zObject graphic = record.message.Get();
  Json pointSets = Json::array();
  for (zSize i = 0; i < TpGraphic_PointSetCount(graphic); ++i) {
    TpGraphicPointSet set{};
    if (TpGraphic_PointSetAt(graphic, i, &set) != zOK) throw HostError("cannot read a point set of a graphic");
    pointSets.push_back({{"points", Points(set.points, set.count)},
                         {"size", set.size},
                         {"colour", Colour(set.colour)},
                         {"shape", set.shape}});
  }
  Json polylines = Json::array();
  for (zSize i = 0; i < TpGraphic_PolylineCount(graphic); ++i) {
    TpGraphicPolyline line{};
    if (TpGraphic_PolylineAt(graphic, i, &line) != zOK) throw HostError("cannot read a line of a graphic");
    polylines.push_back(
        {{"points", Points(line.points, line.count)}, {"width", line.width}, {"colour", Colour(line.colour)}});
  }
  Json labels = Json::array();
  for (zSize i = 0; i < TpGraphic_LabelCount(graphic); ++i) {
    TpGraphicLabel label = TpGraphic_LabelAt(graphic, i);
    labels.push_back({{"text", TpGraphicLabel_Text(label)}, {"position", Point(TpGraphicLabel_Position(label))}});
  }
  return Json{{"set", SetIndex(record.inputSet)}, {"pointSets", pointSets}, {"polylines", polylines}, {"labels", labels}};
}

// Tool texts need not be UTF-8; a bad byte becomes U+FFFD rather than failing the file.
std::string Dump(const Json& json) { return json.dump(-1, ' ', false, Json::error_handler_t::replace); }

const char* KindName(zObject msg) {
  if (TvProfileMsg_Is(msg)) return "raw profile";
  if (TvUniformProfileMsg_Is(msg)) return "uniform profile";
  return "other";
}

} // namespace

std::vector<std::string> WriteSurfaceFiles(const std::filesystem::path& folder, const std::string& baseName,
                                           const SurfaceImage& surface) {
  std::vector<std::string> names;
  const std::filesystem::path tiff = folder / (baseName + ".tif");
  WriteFileAtomic(tiff, EncodeSurfaceTiff(surface));
  names.push_back(tiff.filename().string());
  if (surface.HasIntensity()) {
    const std::filesystem::path intensity = IntensityPathFor(tiff);
    WriteFileAtomic(intensity, EncodeIntensityTiff(surface));
    names.push_back(intensity.filename().string());
  }
  WriteFileAtomic(folder / (baseName + ".png"), EncodePreviewPng(surface));
  names.push_back(baseName + ".png");
  return names;
}

WrittenOutputs WriteStepOutputs(const std::filesystem::path& folder, const std::vector<RecordedOutput>& recorded) {
  WrittenOutputs written;
  std::map<std::string, size_t> surfaceCount;
  std::map<std::string, size_t> plyCount;
  std::map<std::string, std::string> lines; // .jsonl contents per output
  std::map<std::string, Json> graphics;     // .json contents per output
  std::map<std::string, std::map<std::string, size_t>> skipped;

  for (const RecordedOutput& record : recorded) {
    if (!IsSafeName(record.outputId))
      throw HostError("output id " + Quoted(record.outputId) + " cannot name a file");
    zObject msg = record.message.Get();
    if (TvSurfaceMsg_Is(msg)) {
      const size_t index = surfaceCount[record.outputId]++;
      const SurfaceImage surface = SurfaceFromMessage(msg);
      if (surface.PointCount() == 0) continue; // an empty (null) surface has no image
      for (const std::string& name :
           WriteSurfaceFiles(folder, record.outputId + "_" + std::to_string(index), surface))
        written.files.push_back(name);
    } else if (TvPointCloudMsg_Is(msg) || TvMeshMsg_Is(msg)) {
      const size_t index = plyCount[record.outputId]++;
      if (PlyVertexCount(msg) == 0) continue; // an empty (null) cloud or mesh has no file
      const std::string name = record.outputId + "_" + std::to_string(index) + ".ply";
      WriteFileAtomic(folder / name, EncodePly(msg));
      written.files.push_back(name);
    } else if (TvMeasurementMsg_Is(msg)) {
      lines[record.outputId] += Dump(MeasurementLine(record)) + "\n";
    } else if (TvStringMsg_Is(msg)) {
      lines[record.outputId] += Dump(StringLine(record)) + "\n";
    } else if (TpGraphic_Is(msg)) {
      auto [it, added] = graphics.try_emplace(record.outputId, Json::array());
      it->second.push_back(GraphicEntry(record));
    } else {
      ++skipped[record.outputId][KindName(msg)];
    }
  }
  for (const auto& [output, text] : lines) {
    WriteFileAtomic(folder / (output + ".jsonl"), text);
    written.files.push_back(output + ".jsonl");
  }
  for (const auto& [output, entries] : graphics) {
    // One input set's graphic per line: readable without spreading every point over three lines.
    std::string text = "[\n";
    for (size_t i = 0; i < entries.size(); ++i) text += "  " + Dump(entries[i]) + (i + 1 < entries.size() ? ",\n" : "\n");
    WriteFileAtomic(folder / (output + ".json"), text + "]\n");
    written.files.push_back(output + ".json");
  }
  for (const auto& [output, kinds] : skipped)
    for (const auto& [kind, count] : kinds)
      written.skipped.push_back(output + ": " + std::to_string(count) + " " + kind + " messages");
  return written;
}

} // namespace TlPryx

#include "OutputWriter.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <map>

#include <TlVision/TlVision.h>
#include <zApi/zType.h>
#include <zApi/zWholeFile.h>
#include <zApi/zSystemPath.h>

#include "AtomicFile.h"
#include "ByteSink.h"
#include "PlyWriter.h"
#include "PreviewPng.h"
#include "RunFileList.h"
#include "SurfaceMessages.h"
#include "SurfaceSrf.h"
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

// As the JSON library writes a double (shortest form that reads back exactly, "null" for NaN and
// infinities), without making a JSON value for it.
void AppendJsonNumber(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  char text[64];
  const char* end = nlohmann::detail::to_chars(text, text + sizeof text, value);
  out.append(text, static_cast<size_t>(end - text));
}

} // namespace

// A line of a measurement's .jsonl file, written directly: a replay writes one for every input set,
// and a JSON object per line costs more than the rest of the line's way to the disk.
void AppendMeasurementLine(std::string& out, zObject msg, size_t inputSet) {
  out += "{\"set\":";
  if (inputSet == kOutsideInputSet) {
    out += "null";
  } else {
    char text[24];
    out.append(text, std::to_chars(text, text + sizeof text, inputSet).ptr);
  }
  out += ",\"value\":";
  AppendJsonNumber(out, TvMeasurementMsg_Value(msg));
  out += TvMeasurementMsg_IsValid(msg) != 0 ? ",\"valid\":true" : ",\"valid\":false";
  zPoint3d64f position{};
  if (TvMeasurementMsg_HasPosition(msg) && TvMeasurementMsg_Position(msg, &position) == zOK) {
    out += ",\"position\":[";
    AppendJsonNumber(out, position.x);
    out += ',';
    AppendJsonNumber(out, position.y);
    out += ',';
    AppendJsonNumber(out, position.z);
    out += ']';
  }
  out += "}\n";
}

namespace {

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

void PutFile(FileMode mode, FileSyncer* syncer, const std::filesystem::path& path, std::span<const uint8_t> bytes) {
  if (mode == FileMode::Staged) WriteFileStaged(path, bytes, syncer);
  else WriteFileAtomic(path, bytes);
}

struct FileJob {
  std::string name;
  std::function<void()> write;
};

// A surface with points becomes these files (WorkOf counts them).
size_t SurfaceFileCount(bool intensity) { return intensity ? 4 : 3; }

// The files of one surface, each written by a job of its own, streamed from the surface where it
// lies: `owner` keeps it there until the last job is done. Each job reports its rows to `progress`
// when there is one.
std::vector<FileJob> SurfaceFileJobs(const std::filesystem::path& folder, const std::string& baseName,
                                     const SurfaceView& surface, std::shared_ptr<const void> owner, FileMode mode,
                                     FileSyncer* syncer, WriteProgress* progress = nullptr) {
  std::vector<FileJob> jobs;
  const auto add = [&](std::string name, void (*encode)(const SurfaceView&, ByteSink&, const RowsWritten&)) {
    jobs.push_back({name, [name, path = folder / zApi::SystemPath(name), surface, owner, encode, mode, syncer, progress] {
                      const auto report = progress ? progress->Begin(name, surface.length) : nullptr;
                      FileSink file(path, mode == FileMode::Staged, syncer);
                      encode(surface, file, report ? [&report](uint32_t rows) { report->Rows(rows); } : RowsWritten());
                      file.Commit();
                      if (report) report->Done();
                    }});
  };
  add(baseName + ".tif", &WriteSurfaceTiff);
  if (surface.HasIntensity()) add(zApi::PathText(IntensityPathFor(zApi::SystemPath(baseName + ".tif"))), &WriteIntensityTiff);
  add(baseName + ".png", &WritePreviewPng);
  add(baseName + ".srf", &WriteSurfaceSrf);
  return jobs;
}

} // namespace

WriteWork WorkOf(zObject msg) {
  if (TvSurfaceMsg_Is(msg)) {
    const uint64_t length = TvSurfaceMsg_Length(msg);
    if (TvSurfaceMsg_Width(msg) == 0 || length == 0 || TvSurfaceMsg_PointType(msg) != z16s_Type()) return {};
    const size_t files = SurfaceFileCount(TvSurfaceMsg_HasIntensity(msg) != 0);
    return {files, files * length};
  }
  // Whether a cloud's points are all null is not asked here: that takes a pass over them.
  if (TvPointCloudMsg_Is(msg) || TvMeshMsg_Is(msg)) return {1, 1};
  return {};
}

std::vector<std::string> WriteSurfaceFiles(const std::filesystem::path& folder, const std::string& baseName,
                                           const SurfaceImage& surface, FileMode mode) {
  std::vector<std::string> names;
  // The jobs run here, while `surface` lives.
  for (FileJob& job : SurfaceFileJobs(folder, baseName, surface.View(), nullptr, mode, nullptr)) {
    job.write();
    names.push_back(std::move(job.name));
  }
  return names;
}

// A .jsonl or .json file filled piece by piece: the bytes go to the file in blocks, and the file is
// complete at Commit.
class StepOutputWriter::TextFile {
public:
  TextFile(const std::filesystem::path& path, FileMode mode, FileSyncer* syncer) : path_(path) {
    if (mode == FileMode::Staged) {
      staged_ = std::make_unique<StagedFile>(path, syncer);
      return;
    }
    whole_ = std::make_unique<zApi::WholeFile>();
    if (whole_->Open(zApi::PathText(path)) != zOK)
      throw HostError("cannot create a file beside " + Quoted(zApi::PathText(path)) + ": " + std::strerror(whole_->Error()));
  }
  void Append(std::string_view text) {
    buffer_ += text;
    Appended();
  }
  // For a writer that appends to the buffer itself, then calls Appended.
  std::string& Buffer() { return buffer_; }
  void Appended() {
    ++pieces_;
    if (buffer_.size() >= kBlock) Flush();
  }
  size_t Pieces() const { return pieces_; }
  void Commit() {
    Flush();
    if (staged_) staged_->Close();
    else if (whole_->Commit() != zOK) Fail();
  }

private:
  static constexpr size_t kBlock = 64 * 1024;
  void Flush() {
    if (buffer_.empty()) return;
    if (staged_) staged_->Write(buffer_);
    else if (whole_->Write(buffer_.data(), buffer_.size()) != zOK) Fail();
    buffer_.clear();
  }
  [[noreturn]] void Fail() const {
    throw HostError("cannot write " + Quoted(zApi::PathText(path_)) + ": " + std::strerror(whole_->Error()));
  }

  std::filesystem::path path_;
  std::unique_ptr<zApi::WholeFile> whole_;
  std::unique_ptr<StagedFile> staged_;
  std::string buffer_;
  size_t pieces_ = 0;
};

StepOutputWriter::StepOutputWriter(std::filesystem::path folder, FileMode mode, size_t encoders, FileSyncer* syncer)
    : folder_(std::move(folder)), mode_(mode), syncer_(syncer) {
  // A few surfaces' files may wait: enough to keep the encoders busy, few enough to bound memory.
  if (encoders > 0) encoders_ = std::make_unique<WorkerPool>(encoders, 4 * encoders + 4);
}

void StepOutputWriter::Run(std::function<void()> job) {
  if (encoders_) encoders_->Submit(std::move(job));
  else job();
}

StepOutputWriter::~StepOutputWriter() = default;

StepOutputWriter::TextFile& StepOutputWriter::Text(const std::string& output, bool graphic) {
  auto it = texts_.find({graphic, output});
  if (it == texts_.end())
    it = texts_
             .emplace(std::pair{graphic, output},
                      std::make_unique<TextFile>(folder_ / zApi::SystemPath(output + (graphic ? ".json" : ".jsonl")), mode_, syncer_))
             .first;
  return *it->second;
}

void StepOutputWriter::ListFiles(RunFileList* list, std::string prefix) {
  list_ = list;
  listPrefix_ = std::move(prefix);
}

void StepOutputWriter::Written(std::string name) {
  if (!list_) {
    written_.files.push_back(zApi::SystemPath(name));
    return;
  }
  list_->Add(listPrefix_ + name);
  ++written_.listed;
}

void StepOutputWriter::Write(const RecordedOutput& record) {
  const auto start = std::chrono::steady_clock::now();
  WriteOne(record);
  seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void StepOutputWriter::WriteOne(const RecordedOutput& record) {
  if (!IsSafeName(record.outputId)) throw HostError("output id " + Quoted(record.outputId) + " cannot name a file");
  zObject msg = record.message.Get();
  if (TvSurfaceMsg_Is(msg) && TvSurfaceMsg_PointType(msg) != z16s_Type() && TvSurfaceMsg_Width(msg) != 0) {
    ++skipped_[record.outputId]["point cloud"]; // points, not counts: no height map to write
  } else if (TvSurfaceMsg_Is(msg)) {
    const size_t index = surfaceCount_[record.outputId]++;
    const SurfaceView surface = SurfaceViewOfMessage(msg);
    if (surface.PointCount() == 0) return; // an empty (null) surface has no image
    // The files are made from the message's own arrays, which it keeps until the last is written.
    const auto owner = std::make_shared<const Tl::Object>(record.message);
    if (progress_) progress_->Arrive(WorkOf(msg));
    for (FileJob& job : SurfaceFileJobs(folder_, record.outputId + "_" + std::to_string(index), surface, owner, mode_,
                                        syncer_, progress_)) {
      Written(std::move(job.name));
      Run(std::move(job.write));
    }
    ++counts_["surface"];
  } else if (TvPointCloudMsg_Is(msg) || TvMeshMsg_Is(msg)) {
    const size_t index = plyCount_[record.outputId]++;
    if (progress_) progress_->Arrive(WorkOf(msg));
    if (PlyVertexCount(msg) == 0) { // an empty (null) cloud or mesh has no file
      if (progress_) progress_->Skip(WorkOf(msg));
      return;
    }
    const std::string name = record.outputId + "_" + std::to_string(index) + ".ply";
    Written(name);
    Run([name, path = folder_ / zApi::SystemPath(name), message = record.message, mode = mode_, syncer = syncer_,
         progress = progress_] {
      const auto report = progress ? progress->Begin(name, 1) : nullptr;
      PutFile(mode, syncer, path, EncodePly(message.Get()));
      if (report) report->Done();
    });
    ++counts_["ply"];
  } else if (TvMeasurementMsg_Is(msg)) {
    TextFile& file = Text(record.outputId, false);
    AppendMeasurementLine(file.Buffer(), msg, record.inputSet);
    file.Appended();
    ++counts_["measurement"];
  } else if (TvStringMsg_Is(msg)) {
    Text(record.outputId, false).Append(Dump(StringLine(record)) + "\n");
    ++counts_["string"];
  } else if (TpGraphic_Is(msg)) {
    // One input set's graphic per line: readable without spreading every point over three lines.
    TextFile& file = Text(record.outputId, true);
    file.Append((file.Pieces() == 0 ? "[\n  " : ",\n  ") + Dump(GraphicEntry(record)));
    ++counts_["graphic"];
  } else {
    ++skipped_[record.outputId][KindName(msg)];
  }
}

WrittenOutputs StepOutputWriter::Finish() {
  const auto start = std::chrono::steady_clock::now();
  if (encoders_) encoders_->Wait();
  for (auto& [key, file] : texts_) {
    if (key.first) file->Append("\n]\n");
    file->Commit();
    Written(key.second + (key.first ? ".json" : ".jsonl"));
  }
  texts_.clear();
  for (const auto& [output, kinds] : skipped_)
    for (const auto& [kind, count] : kinds)
      written_.skipped.push_back(output + ": " + std::to_string(count) + " " + kind + " messages");
  skipped_.clear();
  seconds_ += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return std::move(written_);
}

WrittenOutputs WriteStepOutputs(const std::filesystem::path& folder, const std::vector<RecordedOutput>& recorded) {
  StepOutputWriter writer(folder);
  for (const RecordedOutput& record : recorded) writer.Write(record);
  return writer.Finish();
}

} // namespace TlPryx

// Writes what one step's tool sent into the step's folder, by the kind of each message:
//   surfaces      <output>_<n>.tif (+ <output>_<n>.intensity.tif) and <output>_<n>.png, n counting
//                 that output's surfaces from 0;
//   point clouds  <output>_<n>.ply, binary little-endian, the points that are not null;
//   and meshes    <output>_<n>.ply with vertices and faces (PlyWriter.h);
//   measurements  <output>.jsonl, one line per message: {"set", "value", "valid"[, "position"]};
//   strings       <output>.jsonl, one line per message: {"set", "text"[, "position"]};
//   graphics      <output>.json, a list of {"set", "pointSets", "polylines", "labels"}.
// Every file is written whole (temporary file, then rename), or, in a folder that is published whole
// later, as a StagedFile (AtomicFile.h). Files of their own are written as their message arrives; the
// lines of a .jsonl or .json file go out as they arrive and the file is complete when the step ends,
// so a step's memory does not grow with its length.
#pragma once
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "SurfaceImage.h"
#include "ToolRunner.h"
#include "WorkerPool.h"
#include "WriteProgress.h"

namespace TlPryx {

class FileSyncer;
class RunFileList;

struct WrittenOutputs {
  std::vector<std::filesystem::path> files; // relative to the folder; empty when they went to a list
  uint64_t listed = 0;                      // how many went to the writer's RunFileList
  std::vector<std::string> skipped;         // "<output>: <n> <kind> messages" tlpryx has no writer for
};

enum class FileMode { Atomic, Staged };

// What a step wrote so far, by kind ("surface", "ply", "measurement", "string", "graphic").
using OutputCounts = std::map<std::string, size_t>;

class StepOutputWriter {
public:
  // With `encoders` threads, the files of surfaces and PLY files are encoded and written on those,
  // side by side, while Write goes on; Finish waits for them. Staged files go to `syncer` when they
  // are closed (it must outlive the writer), or are synced as they close when there is none.
  explicit StepOutputWriter(std::filesystem::path folder, FileMode mode = FileMode::Atomic, size_t encoders = 0,
                            FileSyncer* syncer = nullptr);
  StepOutputWriter(const StepOutputWriter&) = delete;
  StepOutputWriter& operator=(const StepOutputWriter&) = delete;
  ~StepOutputWriter(); // without Finish, files not yet published are removed

  // From here on, the names of the files written go to `list` (it must outlive the writer), each
  // after `prefix`, instead of being kept.
  void ListFiles(RunFileList* list, std::string prefix);
  // From here on, the files of surfaces, point clouds and meshes report to `progress` as they are
  // written (it must outlive the writer).
  void ReportTo(WriteProgress* progress) { progress_ = progress; }
  WriteProgress* Progress() const { return progress_; }

  // Writes one message, in the order the tool sent them; HostError when it cannot.
  void Write(const RecordedOutput& record);
  // Publishes the text files; answers every file written, surfaces and PLY files in the order they
  // came, then the .jsonl and .json files by output name.
  WrittenOutputs Finish();

  const OutputCounts& Counts() const { return counts_; }
  // Spent in Write and Finish, waiting for the encoders included: how long writing kept the step's
  // writer busy.
  double Seconds() const { return seconds_; }

private:
  class TextFile;
  void WriteOne(const RecordedOutput& record);
  void Run(std::function<void()> job); // on the encoders, or here
  TextFile& Text(const std::string& output, bool graphic);
  void Written(std::string name);

  std::filesystem::path folder_;
  FileMode mode_;
  FileSyncer* syncer_;
  WrittenOutputs written_;
  RunFileList* list_ = nullptr;
  std::string listPrefix_;
  WriteProgress* progress_ = nullptr;
  std::map<std::string, size_t> surfaceCount_;
  std::map<std::string, size_t> plyCount_;
  // By (graphic, output id): the .jsonl files first, each kind by output id.
  std::map<std::pair<bool, std::string>, std::unique_ptr<TextFile>> texts_;
  std::map<std::string, std::map<std::string, size_t>> skipped_;
  OutputCounts counts_;
  double seconds_ = 0;
  std::unique_ptr<WorkerPool> encoders_; // last: its jobs end before anything above goes
};

// The files a message becomes in a StepOutputWriter and their rows, as WriteProgress counts them.
WriteWork WorkOf(zObject msg);

// The line a measurement message gets in its .jsonl file, '\n' included, appended to `out`.
void AppendMeasurementLine(std::string& out, zObject msg, size_t inputSet);

// A whole step's messages at once, through a StepOutputWriter.
WrittenOutputs WriteStepOutputs(const std::filesystem::path& folder, const std::vector<RecordedOutput>& recorded);

// The files of one surface: the heights TIFF, the intensity TIFF when there are intensities, the PNG
// preview. Answers the file names written.
std::vector<std::string> WriteSurfaceFiles(const std::filesystem::path& folder, const std::string& baseName,
                                           const SurfaceImage& surface, FileMode mode = FileMode::Atomic);

} // namespace TlPryx

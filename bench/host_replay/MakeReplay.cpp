// hostReplayMake FRAMES DIR: writes DIR/replay.sot, FRAMES frames of the default sensor (two exposures
// of 1100 points over 438 bins) scanning parts of 150 rows 50 rows apart, and DIR/replay.json, a job
// that sorts it into one surface per part. The recording is written frame by frame, so its length is
// bounded by the disk, not by memory.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <SotCodec/SotCodec.h>
#include <scansim/ScanSimulator.h>
#include <zApi/zWholeFile.h>

namespace {

// Written into the recording's header by WriteRecording; nothing else here reads it.
constexpr uint64_t kSurfaceRows = 13000;

ScanSim::ScanConfig ScanFor(uint64_t frames) {
  ScanSim::ScanConfig c;
  c.seed = 7;
  c.noise = 0.004;
  c.outlierRate = 1.0 / 2000;
  c.leadRows = 20;
  c.partRows = 150;
  c.gapRows = 50;
  // A part and its gap take 150 + 50 = 200 rows, so the count is rounded up by 200 and one part is
  // added: 1000 frames give 1199 / 200 = 5, plus 1, so 6 parts. WriteRecording still rejects a
  // scan that turns out shorter.
  c.parts = static_cast<int32_t>((frames + 199) / 200 + 1);
  return c;
}

void WriteRecording(const std::filesystem::path& path, uint64_t frames) {
  namespace Sot = Nd::Tools::Sot;
  const ScanSim::ScanSimulator simulator(ScanFor(frames));
  if (simulator.FrameCount() < frames) throw std::runtime_error("the scan is shorter than asked");
  const ScanSim::ScanConfig& c = simulator.Config();
  zApi::WholeFile file;
  std::vector<uint8_t> bytes;
  // Writes whatever is buffered and empties the buffer, so the same vector is reused for the whole
  // recording. A failed write throws with the file's error text.
  const auto flush = [&] {
    if (file.Write(bytes.data(), bytes.size()) != zOK) throw std::runtime_error(std::strerror(file.Error()));
    bytes.clear();
  };
  if (file.Open(path.string()) != zOK) throw std::runtime_error(std::strerror(file.Error()));
  // The header goes into the buffer first, so it reaches the file ahead of every record.
  Sot::AppendHeader(bytes, Sot::kFormatVersion, static_cast<uint8_t>(c.exposures), kSurfaceRows);
  ScanSim::SimFrame frame;
  for (uint64_t i = 0; i < frames; ++i) {
    // One frame object is refilled on each pass rather than made anew.
    simulator.MakeFrame(static_cast<size_t>(i), frame);
    // Each profile of the frame (one per exposure) becomes its own record, with the frame's time
    // and encoder value.
    for (const ScanSim::SimProfile& p : frame.profiles)
      Sot::AppendRecord(bytes, {frame.time, frame.encoder, c.offset.x, c.scale.x, c.offset.z, c.scale.z, p.points,
                                p.intensities});
    // Flushing at 4 MiB (1 << 22 bytes) keeps memory use flat however many frames are asked for.
    if (bytes.size() >= (1u << 22)) flush();
  }
  // Writes the remainder, which may be empty.
  flush();
  if (file.Commit() != zOK) throw std::runtime_error(std::strerror(file.Error()));
}

// The job names the recording relative to its own folder, and main writes both files into the same
// DIR.
const char* kJob = R"({
  "name": "replay",
  "steps": [
    {
      "name": "sort",
      "tool": "ZykAppProfileSort",
      "params": {
        "PreprocessingParams/ProfileStartX": 5.0,
        "PreprocessingParams/ProfileEndX": 12.008,
        "PreprocessingParams/ProfileInterval": 0.016,
        "PreprocessingParams/YInterval": 0.03,
        "PreprocessingParams/SurfaceGenerationType": "Variable Length - Valid Profiles",
        "PreprocessingParams/EmptyProfileCount": 20
      },
      "inputs": {"Input": {"kind": "sot", "file": "replay.sot"}}
    }
  ]
}
)";

} // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: hostReplayMake FRAMES DIR\n");
    return 1;
  }
  char* end = nullptr;
  errno = 0;
  // An empty FRAMES gives 0 and is rejected. Text after the digits leaves end off the terminator.
  // "-1" wraps to a huge value and fails the upper bound, and overflow sets errno.
  const unsigned long long frames = std::strtoull(argv[1], &end, 10);
  if (errno != 0 || *end != '\0' || frames == 0 || frames > 10000000) {
    std::fprintf(stderr, "hostReplayMake: FRAMES must be a whole number from 1 to 10000000\n");
    return 1;
  }
  try {
    const std::filesystem::path dir(argv[2]);
    std::filesystem::create_directories(dir);
    WriteRecording(dir / "replay.sot", frames);
    std::ofstream job(dir / "replay.json", std::ios::binary | std::ios::trunc);
    job << kJob;
    if (!job.flush()) throw std::runtime_error("cannot write " + (dir / "replay.json").string());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hostReplayMake: %s\n", e.what());
    return 1;
  }
  return 0;
}

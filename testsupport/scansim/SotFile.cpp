// Sot recordings of simulated frames, in the codec's byte form.
#include <cerrno>
#include <cstring>
#include <zApi/zWholeFile.h>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <SotCodec/SotCodec.h>

#include "ScanSimulator.h"

namespace ScanSim {

// Writes the header with the format version, the number of exposures as messages per frame, and
// surfaceRows. It then appends one record per profile, in frame order and exposure order. Each
// record carries the frame's time and encoder, the configuration's X and Z scale and offset, and
// the profile's points and intensities.
std::vector<uint8_t> SotBytes(const ScanSimulator& simulator, std::span<const SimFrame> frames, uint64_t surfaceRows) {
  namespace Sot = Nd::Tools::Sot;
  const ScanConfig& c = simulator.Config();
  std::vector<uint8_t> out;
  Sot::AppendHeader(out, Sot::kFormatVersion, static_cast<uint8_t>(c.exposures), surfaceRows);
  for (const SimFrame& frame : frames)
    for (const SimProfile& p : frame.profiles)
      Sot::AppendRecord(out, {frame.time, frame.encoder, c.offset.x, c.scale.x, c.offset.z, c.scale.z, p.points,
                              p.intensities});
  return out;
}

void WriteSot(const std::filesystem::path& path, const ScanSimulator& simulator, std::span<const SimFrame> frames,
              uint64_t surfaceRows) {
  const std::vector<uint8_t> bytes = SotBytes(simulator, frames, surfaceRows);
  zApi::WholeFile file;
  // The first failing call stops the chain, and its error number is turned into text for the
  // exception.
  if (file.Open(path.string()) != zOK || file.Write(bytes.data(), bytes.size()) != zOK || file.Commit() != zOK)
    throw std::runtime_error("scan simulator: cannot write " + path.string() + ": " + std::strerror(file.Error()));
}

} // namespace ScanSim

// Sot recordings of simulated frames, in the codec's byte form.
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include <SotCodec/SotCodec.h>

#include "ScanSimulator.h"

namespace ScanSim {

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
  std::filesystem::path temporary = path;
  temporary += ".partial";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    if (out) out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) {
      const std::string reason = std::strerror(errno);
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      throw std::runtime_error("scan simulator: cannot write " + temporary.string() + ": " + reason);
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    std::error_code ignored;
    std::filesystem::remove(temporary, ignored);
    throw std::runtime_error("scan simulator: cannot rename " + temporary.string() + " to " + path.string() + ": " +
                             error.message());
  }
}

} // namespace ScanSim

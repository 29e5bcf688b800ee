// Sot recordings of simulated frames: little-endian fields, no framing.
#include <bit>
#include <cerrno>
#include <cstring>
#include <zApi/zWholeFile.h>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "ScanSimulator.h"

namespace ScanSim {

namespace {

constexpr uint8_t kSotVersion = 3;

template <class U> void Put(std::vector<uint8_t>& out, U value) {
  for (size_t i = 0; i < sizeof(U); ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void PutF64(std::vector<uint8_t>& out, double v) { Put(out, std::bit_cast<uint64_t>(v)); }

} // namespace

std::vector<uint8_t> SotBytes(const ScanSimulator& simulator, std::span<const SimFrame> frames, uint64_t surfaceRows) {
  const ScanConfig& c = simulator.Config();
  std::vector<uint8_t> out;
  out.push_back(kSotVersion);
  out.push_back(static_cast<uint8_t>(c.exposures));
  Put(out, surfaceRows);
  for (const SimFrame& frame : frames) {
    for (const SimProfile& p : frame.profiles) {
      Put(out, frame.time);
      Put(out, static_cast<uint64_t>(frame.encoder));
      PutF64(out, c.offset.x);
      PutF64(out, c.scale.x);
      PutF64(out, c.offset.z);
      PutF64(out, c.scale.z);
      Put(out, static_cast<uint64_t>(p.points.size()));
      for (const zPoint16s& point : p.points) {
        Put(out, static_cast<uint16_t>(point.x));
        Put(out, static_cast<uint16_t>(point.y));
      }
      Put(out, static_cast<uint64_t>(p.intensities.size()));
      out.insert(out.end(), p.intensities.begin(), p.intensities.end());
    }
  }
  return out;
}

void WriteSot(const std::filesystem::path& path, const ScanSimulator& simulator, std::span<const SimFrame> frames,
              uint64_t surfaceRows) {
  const std::vector<uint8_t> bytes = SotBytes(simulator, frames, surfaceRows);
  zApi::WholeFile file;
  if (file.Open(path.string()) != zOK || file.Write(bytes.data(), bytes.size()) != zOK || file.Commit() != zOK)
    throw std::runtime_error("scan simulator: cannot write " + path.string() + ": " + std::strerror(file.Error()));
}

} // namespace ScanSim
